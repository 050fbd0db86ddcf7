/*
 * Puts definitions of the OpenGL, GLU and GLX functions the program calls into the executable
 * itself, so that those calls land here first and a single switch can silence drawing. A static
 * initialiser fills a table with the libraries' real entry points, and each wrapper then forwards
 * through its slot. Wrappers that draw or set GL state return at once while the switch is off.
 * Those that return values, create texture names, open or close display lists, wait for the driver
 * or manage contexts forward either way. The table is only read after loading, so threads with
 * contexts of their own can use it without a lock.
 */
#include "replay/gl_table.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glx.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace {

// The driver's entry points, each under its own name.
struct GlTable {
  // The type comes from the GL header's own declaration, so a slot cannot drift from the real
  // signature. The leading :: is needed because the member has the same name as the function: it
  // picks the global one.
  decltype(&::glBegin) glBegin;
  decltype(&::glBindTexture) glBindTexture;
  decltype(&::glBlendFunc) glBlendFunc;
  decltype(&::glCallList) glCallList;
  decltype(&::glClear) glClear;
  decltype(&::glClearColor) glClearColor;
  decltype(&::glClearDepth) glClearDepth;
  decltype(&::glColor3f) glColor3f;
  decltype(&::glColor4f) glColor4f;
  decltype(&::glColorMask) glColorMask;
  decltype(&::glCopyTexImage2D) glCopyTexImage2D;
  decltype(&::glCopyTexSubImage2D) glCopyTexSubImage2D;
  decltype(&::glDisable) glDisable;
  decltype(&::glDrawElements) glDrawElements;
  decltype(&::glEnable) glEnable;
  decltype(&::glEnableClientState) glEnableClientState;
  decltype(&::glEnd) glEnd;
  decltype(&::glEndList) glEndList;
  decltype(&::glFinish) glFinish;
  decltype(&::glFlush) glFlush;
  decltype(&::glFogf) glFogf;
  decltype(&::glFogfv) glFogfv;
  decltype(&::glFogi) glFogi;
  decltype(&::glGenTextures) glGenTextures;
  decltype(&::glGetDoublev) glGetDoublev;
  decltype(&::glGetError) glGetError;
  decltype(&::glGetFloatv) glGetFloatv;
  decltype(&::glGetIntegerv) glGetIntegerv;
  decltype(&::glHint) glHint;
  decltype(&::glIsEnabled) glIsEnabled;
  decltype(&::glLightfv) glLightfv;
  decltype(&::glLoadIdentity) glLoadIdentity;
  decltype(&::glMatrixMode) glMatrixMode;
  decltype(&::glMultMatrixf) glMultMatrixf;
  decltype(&::glNewList) glNewList;
  decltype(&::glNormal3d) glNormal3d;
  decltype(&::glNormal3dv) glNormal3dv;
  decltype(&::glNormal3f) glNormal3f;
  decltype(&::glNormal3fv) glNormal3fv;
  decltype(&::glNormalPointer) glNormalPointer;
  decltype(&::glPointSize) glPointSize;
  decltype(&::glPolygonMode) glPolygonMode;
  decltype(&::glPopAttrib) glPopAttrib;
  decltype(&::glPopClientAttrib) glPopClientAttrib;
  decltype(&::glPopMatrix) glPopMatrix;
  decltype(&::glPushAttrib) glPushAttrib;
  decltype(&::glPushClientAttrib) glPushClientAttrib;
  decltype(&::glPushMatrix) glPushMatrix;
  decltype(&::glReadPixels) glReadPixels;
  decltype(&::glRotatef) glRotatef;
  decltype(&::glScalef) glScalef;
  decltype(&::glScissor) glScissor;
  decltype(&::glShadeModel) glShadeModel;
  decltype(&::glTexCoord2f) glTexCoord2f;
  decltype(&::glTexEnvi) glTexEnvi;
  decltype(&::glTexGeni) glTexGeni;
  decltype(&::glTexImage2D) glTexImage2D;
  decltype(&::glTexParameteri) glTexParameteri;
  decltype(&::glTranslatef) glTranslatef;
  decltype(&::glVertex2f) glVertex2f;
  decltype(&::glVertex3d) glVertex3d;
  decltype(&::glVertex3dv) glVertex3dv;
  decltype(&::glVertex3f) glVertex3f;
  decltype(&::glVertex3fv) glVertex3fv;
  decltype(&::glVertexPointer) glVertexPointer;
  decltype(&::glViewport) glViewport;
  decltype(&::glXChooseFBConfig) glXChooseFBConfig;
  decltype(&::glXCreateNewContext) glXCreateNewContext;
  decltype(&::glXGetCurrentContext) glXGetCurrentContext;
  decltype(&::glXGetCurrentDisplay) glXGetCurrentDisplay;
  decltype(&::glXGetCurrentDrawable) glXGetCurrentDrawable;
  decltype(&::glXMakeContextCurrent) glXMakeContextCurrent;
  decltype(&::glXQueryContext) glXQueryContext;
  // The GLU functions live in a different library from the gl and glX ones, which load_table has
  // to tell apart when it opens a library by name.
  decltype(&::gluLookAt) gluLookAt;
  decltype(&::gluOrtho2D) gluOrtho2D;
  decltype(&::gluPerspective) gluPerspective;
};

// Zero until load_table has run; a forwarded call before that would jump through a null pointer.
// Nothing writes to it afterwards.
GlTable table;
// One flag for the whole process, not one per thread or context: switching it affects the GL calls
// of all threads. It has a constant initial value, so it is already true before any dynamic
// initialiser runs.
bool drawing = true;

// Fills the table: each entry point from the first object after this executable that defines
// it (a library preloaded in front of OpenGL, such as the NaN check of the long tests, then
// libGL), or where none does (the linker need not have kept libGLU: the program's calls bind to
// the definitions below) from libGL.so.1 or libGLU.so.1 opened by name. Ends the process naming
// an entry point none of them has.
bool load_table() {
  // Pairs the symbol to look up with the slot that receives it. Since each row carries its own
  // slot address, the rows need not follow the order of the struct's members.
  struct Entry {
    const char* name;
    // dlsym hands back a void*, so each function pointer slot is written through a void** view of
    // it. This relies on function and object pointers having the same size, as POSIX systems
    // provide.
    void** slot;
  };
  // A new wrapper needs three things that agree: a member in GlTable, a row here and a definition
  // below. The casts remove type checking, so a row whose name and slot do not match compiles and
  // sends calls to the wrong function.
  const Entry entries[] = {
      {"glBegin", reinterpret_cast<void**>(&table.glBegin)},
      {"glBindTexture", reinterpret_cast<void**>(&table.glBindTexture)},
      {"glBlendFunc", reinterpret_cast<void**>(&table.glBlendFunc)},
      {"glCallList", reinterpret_cast<void**>(&table.glCallList)},
      {"glClear", reinterpret_cast<void**>(&table.glClear)},
      {"glClearColor", reinterpret_cast<void**>(&table.glClearColor)},
      {"glClearDepth", reinterpret_cast<void**>(&table.glClearDepth)},
      {"glColor3f", reinterpret_cast<void**>(&table.glColor3f)},
      {"glColor4f", reinterpret_cast<void**>(&table.glColor4f)},
      {"glColorMask", reinterpret_cast<void**>(&table.glColorMask)},
      {"glCopyTexImage2D", reinterpret_cast<void**>(&table.glCopyTexImage2D)},
      {"glCopyTexSubImage2D", reinterpret_cast<void**>(&table.glCopyTexSubImage2D)},
      {"glDisable", reinterpret_cast<void**>(&table.glDisable)},
      {"glDrawElements", reinterpret_cast<void**>(&table.glDrawElements)},
      {"glEnable", reinterpret_cast<void**>(&table.glEnable)},
      {"glEnableClientState", reinterpret_cast<void**>(&table.glEnableClientState)},
      {"glEnd", reinterpret_cast<void**>(&table.glEnd)},
      {"glEndList", reinterpret_cast<void**>(&table.glEndList)},
      {"glFinish", reinterpret_cast<void**>(&table.glFinish)},
      {"glFlush", reinterpret_cast<void**>(&table.glFlush)},
      {"glFogf", reinterpret_cast<void**>(&table.glFogf)},
      {"glFogfv", reinterpret_cast<void**>(&table.glFogfv)},
      {"glFogi", reinterpret_cast<void**>(&table.glFogi)},
      {"glGenTextures", reinterpret_cast<void**>(&table.glGenTextures)},
      {"glGetDoublev", reinterpret_cast<void**>(&table.glGetDoublev)},
      {"glGetError", reinterpret_cast<void**>(&table.glGetError)},
      {"glGetFloatv", reinterpret_cast<void**>(&table.glGetFloatv)},
      {"glGetIntegerv", reinterpret_cast<void**>(&table.glGetIntegerv)},
      {"glHint", reinterpret_cast<void**>(&table.glHint)},
      {"glIsEnabled", reinterpret_cast<void**>(&table.glIsEnabled)},
      {"glLightfv", reinterpret_cast<void**>(&table.glLightfv)},
      {"glLoadIdentity", reinterpret_cast<void**>(&table.glLoadIdentity)},
      {"glMatrixMode", reinterpret_cast<void**>(&table.glMatrixMode)},
      {"glMultMatrixf", reinterpret_cast<void**>(&table.glMultMatrixf)},
      {"glNewList", reinterpret_cast<void**>(&table.glNewList)},
      {"glNormal3d", reinterpret_cast<void**>(&table.glNormal3d)},
      {"glNormal3dv", reinterpret_cast<void**>(&table.glNormal3dv)},
      {"glNormal3f", reinterpret_cast<void**>(&table.glNormal3f)},
      {"glNormal3fv", reinterpret_cast<void**>(&table.glNormal3fv)},
      {"glNormalPointer", reinterpret_cast<void**>(&table.glNormalPointer)},
      {"glPointSize", reinterpret_cast<void**>(&table.glPointSize)},
      {"glPolygonMode", reinterpret_cast<void**>(&table.glPolygonMode)},
      {"glPopAttrib", reinterpret_cast<void**>(&table.glPopAttrib)},
      {"glPopClientAttrib", reinterpret_cast<void**>(&table.glPopClientAttrib)},
      {"glPopMatrix", reinterpret_cast<void**>(&table.glPopMatrix)},
      {"glPushAttrib", reinterpret_cast<void**>(&table.glPushAttrib)},
      {"glPushClientAttrib", reinterpret_cast<void**>(&table.glPushClientAttrib)},
      {"glPushMatrix", reinterpret_cast<void**>(&table.glPushMatrix)},
      {"glReadPixels", reinterpret_cast<void**>(&table.glReadPixels)},
      {"glRotatef", reinterpret_cast<void**>(&table.glRotatef)},
      {"glScalef", reinterpret_cast<void**>(&table.glScalef)},
      {"glScissor", reinterpret_cast<void**>(&table.glScissor)},
      {"glShadeModel", reinterpret_cast<void**>(&table.glShadeModel)},
      {"glTexCoord2f", reinterpret_cast<void**>(&table.glTexCoord2f)},
      {"glTexEnvi", reinterpret_cast<void**>(&table.glTexEnvi)},
      {"glTexGeni", reinterpret_cast<void**>(&table.glTexGeni)},
      {"glTexImage2D", reinterpret_cast<void**>(&table.glTexImage2D)},
      {"glTexParameteri", reinterpret_cast<void**>(&table.glTexParameteri)},
      {"glTranslatef", reinterpret_cast<void**>(&table.glTranslatef)},
      {"glVertex2f", reinterpret_cast<void**>(&table.glVertex2f)},
      {"glVertex3d", reinterpret_cast<void**>(&table.glVertex3d)},
      {"glVertex3dv", reinterpret_cast<void**>(&table.glVertex3dv)},
      {"glVertex3f", reinterpret_cast<void**>(&table.glVertex3f)},
      {"glVertex3fv", reinterpret_cast<void**>(&table.glVertex3fv)},
      {"glVertexPointer", reinterpret_cast<void**>(&table.glVertexPointer)},
      {"glViewport", reinterpret_cast<void**>(&table.glViewport)},
      {"glXChooseFBConfig", reinterpret_cast<void**>(&table.glXChooseFBConfig)},
      {"glXCreateNewContext", reinterpret_cast<void**>(&table.glXCreateNewContext)},
      {"glXGetCurrentContext", reinterpret_cast<void**>(&table.glXGetCurrentContext)},
      {"glXGetCurrentDisplay", reinterpret_cast<void**>(&table.glXGetCurrentDisplay)},
      {"glXGetCurrentDrawable", reinterpret_cast<void**>(&table.glXGetCurrentDrawable)},
      {"glXMakeContextCurrent", reinterpret_cast<void**>(&table.glXMakeContextCurrent)},
      {"glXQueryContext", reinterpret_cast<void**>(&table.glXQueryContext)},
      {"gluLookAt", reinterpret_cast<void**>(&table.gluLookAt)},
      {"gluOrtho2D", reinterpret_cast<void**>(&table.gluOrtho2D)},
      {"gluPerspective", reinterpret_cast<void**>(&table.gluPerspective)},
  };
  // Compares sizes, as the struct holds nothing but pointers: 76 rows of 8 bytes make 608 bytes on
  // a 64-bit system, and a member added without its row would make the struct 616 and stop the
  // build. It checks the count only, so one slot listed twice in place of another gets through.
  static_assert(std::size(entries) * sizeof(void*) == sizeof(GlTable), "one entry per slot");
  // RTLD_NEXT starts the search after the object that makes the call. A default search could find
  // this executable's own wrapper, which would then call itself without end.
  for (const Entry& entry : entries) {
    *entry.slot = dlsym(RTLD_NEXT, entry.name);
    // Tried for each name separately, so some slots may come from the libraries already loaded and
    // others from one opened here.
    if (*entry.slot == nullptr) {
      // The third character decides: 'u' in gluLookAt, but 'B' in glBegin and 'X' in
      // glXQueryContext.
      const bool glu = entry.name[2] == 'u';  // "glu..." rather than "gl..." or "glX..."
      // Opening the same library again for a later name gives the same handle and only raises its
      // reference count. The handle is deliberately left open: closing it could unload the code
      // the slots point into.
      void* const library = dlopen(glu ? "libGLU.so.1" : "libGL.so.1", RTLD_NOW | RTLD_GLOBAL);
      // If the library did not open, the slot stays null and the check below reports the name.
      if (library != nullptr) *entry.slot = dlsym(library, entry.name);
    }
    // Failing at load time means the wrappers need no null check of their own on each call.
    if (*entry.slot == nullptr) {
      std::fprintf(stderr, "gl_table: no %s in the OpenGL libraries\n", entry.name);
      // Ends the process without running exit handlers or static destructors, which suits a point
      // where other static objects may not be constructed yet.
      std::abort();
    }
  }
  // The value carries no information, since failure does not return; it exists so that the call
  // can initialise a variable.
  return true;
}

// Runs the loader during static initialisation, ahead of main in practice. The order between
// translation units is not fixed, so a static initialiser elsewhere must not make GL calls through
// these wrappers.
const bool table_loaded = load_table();

}  // namespace

// Takes effect from the next wrapper call; commands already passed to the driver still complete.
// Change it only between balanced pairs such as glBegin and glEnd or a push and its pop, because
// both halves test the flag separately.
void set_gl_drawing(bool on) {
  drawing = on;
}

// Lets a caller save the present setting and restore it later, or skip work that matters only when
// drawing.
bool gl_drawing() {
  return drawing;
}

extern "C" {

// C linkage gives these definitions the plain names the GL headers declare, so the program's calls
// bind to them. The forward must go through the table: calling glBegin by its bare name here would
// recurse.
void GLAPIENTRY glBegin(GLenum mode) {
  if (!drawing) return;
  table.glBegin(mode);
}

void GLAPIENTRY glBindTexture(GLenum target, GLuint texture) {
  if (!drawing) return;
  table.glBindTexture(target, texture);
}

void GLAPIENTRY glBlendFunc(GLenum sfactor, GLenum dfactor) {
  if (!drawing) return;
  table.glBlendFunc(sfactor, dfactor);
}

// With drawing off none of the list's contents run, including any state or matrix changes recorded
// in it.
void GLAPIENTRY glCallList(GLuint list) {
  if (!drawing) return;
  table.glCallList(list);
}

void GLAPIENTRY glClear(GLbitfield mask) {
  if (!drawing) return;
  table.glClear(mask);
}

void GLAPIENTRY glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) {
  if (!drawing) return;
  table.glClearColor(red, green, blue, alpha);
}

void GLAPIENTRY glClearDepth(GLclampd depth) {
  if (!drawing) return;
  table.glClearDepth(depth);
}

void GLAPIENTRY glColor3f(GLfloat red, GLfloat green, GLfloat blue) {
  if (!drawing) return;
  table.glColor3f(red, green, blue);
}

void GLAPIENTRY glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
  if (!drawing) return;
  table.glColor4f(red, green, blue, alpha);
}

void GLAPIENTRY glColorMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha) {
  if (!drawing) return;
  table.glColorMask(red, green, blue, alpha);
}

void GLAPIENTRY glCopyTexImage2D(GLenum target, GLint level, GLenum internalformat, GLint x,
                                 GLint y, GLsizei width, GLsizei height, GLint border) {
  if (!drawing) return;
  table.glCopyTexImage2D(target, level, internalformat, x, y, width, height, border);
}

// With drawing off the texture keeps the pixels it had, so a later frame that samples it sees the
// last copy made while drawing was on.
void GLAPIENTRY glCopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                    GLint x, GLint y, GLsizei width, GLsizei height) {
  if (!drawing) return;
  table.glCopyTexSubImage2D(target, level, xoffset, yoffset, x, y, width, height);
}

void GLAPIENTRY glDisable(GLenum cap) {
  if (!drawing) return;
  table.glDisable(cap);
}

// The driver may read the client arrays set by glVertexPointer and glNormalPointer during this
// call. Those setters are gated too, so arrays set while drawing was off are unknown to the driver
// once it is on again.
void GLAPIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices) {
  if (!drawing) return;
  table.glDrawElements(mode, count, type, indices);
}

void GLAPIENTRY glEnable(GLenum cap) {
  if (!drawing) return;
  table.glEnable(cap);
}

void GLAPIENTRY glEnableClientState(GLenum cap) {
  if (!drawing) return;
  table.glEnableClientState(cap);
}

void GLAPIENTRY glEnd(void) {
  if (!drawing) return;
  table.glEnd();
}

// Forwarded either way, like glNewList, so that a list once opened is also closed whatever the
// switch does in between.
void GLAPIENTRY glEndList(void) {
  table.glEndList();
}

// Not gated, since callers rely on the wait itself: run_worker finishes its GL work with it before
// releasing its context.
void GLAPIENTRY glFinish(void) {
  table.glFinish();
}

void GLAPIENTRY glFlush(void) {
  table.glFlush();
}

void GLAPIENTRY glFogf(GLenum pname, GLfloat param) {
  if (!drawing) return;
  table.glFogf(pname, param);
}

void GLAPIENTRY glFogfv(GLenum pname, const GLfloat* params) {
  if (!drawing) return;
  table.glFogfv(pname, params);
}

void GLAPIENTRY glFogi(GLenum pname, GLint param) {
  if (!drawing) return;
  table.glFogi(pname, param);
}

// Not gated because it writes the names into the caller's array; skipping it would leave that
// array unset. glTexImage2D is gated, so a texture made while drawing is off has a real name but
// no image.
void GLAPIENTRY glGenTextures(GLsizei n, GLuint* textures) {
  table.glGenTextures(n, textures);
}

// Returns the driver's actual state. Matrix calls skipped while drawing was off are not reflected:
// after a skipped glTranslatef the modelview matrix reads as it was before.
void GLAPIENTRY glGetDoublev(GLenum pname, GLdouble* params) {
  table.glGetDoublev(pname, params);
}

// Reading an error also clears that flag in the driver, so the call has an effect as well as a
// result. draw_frame uses it once per frame.
GLenum GLAPIENTRY glGetError(void) {
  return table.glGetError();
}

void GLAPIENTRY glGetFloatv(GLenum pname, GLfloat* params) {
  table.glGetFloatv(pname, params);
}

void GLAPIENTRY glGetIntegerv(GLenum pname, GLint* params) {
  table.glGetIntegerv(pname, params);
}

void GLAPIENTRY glHint(GLenum target, GLenum mode) {
  if (!drawing) return;
  table.glHint(target, mode);
}

// Can disagree with the program's own calls while drawing is off: if GL_BLEND is disabled and
// glEnable(GL_BLEND) is skipped, this still answers false.
GLboolean GLAPIENTRY glIsEnabled(GLenum cap) {
  return table.glIsEnabled(cap);
}

void GLAPIENTRY glLightfv(GLenum light, GLenum pname, const GLfloat* params) {
  if (!drawing) return;
  table.glLightfv(light, pname, params);
}

void GLAPIENTRY glLoadIdentity(void) {
  if (!drawing) return;
  table.glLoadIdentity();
}

void GLAPIENTRY glMatrixMode(GLenum mode) {
  if (!drawing) return;
  table.glMatrixMode(mode);
}

void GLAPIENTRY glMultMatrixf(const GLfloat* m) {
  if (!drawing) return;
  table.glMultMatrixf(m);
}

// Opens a real list even while drawing is off, but gated calls made before glEndList are then
// dropped and not recorded. Reusing a list's number that way replaces its contents, so compile
// lists with drawing on.
void GLAPIENTRY glNewList(GLuint list, GLenum mode) {
  table.glNewList(list, mode);
}

void GLAPIENTRY glNormal3d(GLdouble nx, GLdouble ny, GLdouble nz) {
  if (!drawing) return;
  table.glNormal3d(nx, ny, nz);
}

void GLAPIENTRY glNormal3dv(const GLdouble* v) {
  if (!drawing) return;
  table.glNormal3dv(v);
}

void GLAPIENTRY glNormal3f(GLfloat nx, GLfloat ny, GLfloat nz) {
  if (!drawing) return;
  table.glNormal3f(nx, ny, nz);
}

void GLAPIENTRY glNormal3fv(const GLfloat* v) {
  if (!drawing) return;
  table.glNormal3fv(v);
}

void GLAPIENTRY glNormalPointer(GLenum type, GLsizei stride, const GLvoid* ptr) {
  if (!drawing) return;
  table.glNormalPointer(type, stride, ptr);
}

void GLAPIENTRY glPointSize(GLfloat size) {
  if (!drawing) return;
  table.glPointSize(size);
}

void GLAPIENTRY glPolygonMode(GLenum face, GLenum mode) {
  if (!drawing) return;
  table.glPolygonMode(face, mode);
}

void GLAPIENTRY glPopAttrib(void) {
  if (!drawing) return;
  table.glPopAttrib();
}

void GLAPIENTRY glPopClientAttrib(void) {
  if (!drawing) return;
  table.glPopClientAttrib();
}

void GLAPIENTRY glPopMatrix(void) {
  if (!drawing) return;
  table.glPopMatrix();
}

// Gated together with glPopAttrib to keep the stack level. draw_frame pushes at its start and pops
// at its end; turning drawing off between the two would leave one extra entry on the driver's
// stack.
void GLAPIENTRY glPushAttrib(GLbitfield mask) {
  if (!drawing) return;
  table.glPushAttrib(mask);
}

void GLAPIENTRY glPushClientAttrib(GLbitfield mask) {
  if (!drawing) return;
  table.glPushClientAttrib(mask);
}

void GLAPIENTRY glPushMatrix(void) {
  if (!drawing) return;
  table.glPushMatrix();
}

// Fills the caller's buffer either way. With drawing off the pixels are those of the real
// framebuffer, without anything the skipped calls would have drawn.
void GLAPIENTRY glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                             GLenum type, GLvoid* pixels) {
  table.glReadPixels(x, y, width, height, format, type, pixels);
}

void GLAPIENTRY glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
  if (!drawing) return;
  table.glRotatef(angle, x, y, z);
}

void GLAPIENTRY glScalef(GLfloat x, GLfloat y, GLfloat z) {
  if (!drawing) return;
  table.glScalef(x, y, z);
}

void GLAPIENTRY glScissor(GLint x, GLint y, GLsizei width, GLsizei height) {
  if (!drawing) return;
  table.glScissor(x, y, width, height);
}

void GLAPIENTRY glShadeModel(GLenum mode) {
  if (!drawing) return;
  table.glShadeModel(mode);
}

void GLAPIENTRY glTexCoord2f(GLfloat s, GLfloat t) {
  if (!drawing) return;
  table.glTexCoord2f(s, t);
}

void GLAPIENTRY glTexEnvi(GLenum target, GLenum pname, GLint param) {
  if (!drawing) return;
  table.glTexEnvi(target, pname, param);
}

void GLAPIENTRY glTexGeni(GLenum coord, GLenum pname, GLint param) {
  if (!drawing) return;
  table.glTexGeni(coord, pname, param);
}

void GLAPIENTRY glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                             GLsizei height, GLint border, GLenum format, GLenum type,
                             const GLvoid* pixels) {
  if (!drawing) return;
  table.glTexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
}

void GLAPIENTRY glTexParameteri(GLenum target, GLenum pname, GLint param) {
  if (!drawing) return;
  table.glTexParameteri(target, pname, param);
}

void GLAPIENTRY glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
  if (!drawing) return;
  table.glTranslatef(x, y, z);
}

void GLAPIENTRY glVertex2f(GLfloat x, GLfloat y) {
  if (!drawing) return;
  table.glVertex2f(x, y);
}

void GLAPIENTRY glVertex3d(GLdouble x, GLdouble y, GLdouble z) {
  if (!drawing) return;
  table.glVertex3d(x, y, z);
}

void GLAPIENTRY glVertex3dv(const GLdouble* v) {
  if (!drawing) return;
  table.glVertex3dv(v);
}

void GLAPIENTRY glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
  if (!drawing) return;
  table.glVertex3f(x, y, z);
}

void GLAPIENTRY glVertex3fv(const GLfloat* v) {
  if (!drawing) return;
  table.glVertex3fv(v);
}

void GLAPIENTRY glVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* ptr) {
  if (!drawing) return;
  table.glVertexPointer(size, type, stride, ptr);
}

void GLAPIENTRY glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  if (!drawing) return;
  table.glViewport(x, y, width, height);
}

// The GLX wrappers from here on never test the switch: start_shared_context_threads and its
// workers depend on their results. The returned array belongs to the caller, who releases it with
// XFree.
GLXFBConfig* GLAPIENTRY glXChooseFBConfig(Display* dpy, int screen, const int* attribList,
                                          int* nitems) {
  return table.glXChooseFBConfig(dpy, screen, attribList, nitems);
}

// A null result reaches the caller unchanged; run_worker takes it as the sign to leave its work to
// the calling thread.
GLXContext GLAPIENTRY glXCreateNewContext(Display* dpy, GLXFBConfig config, int renderType,
                                          GLXContext shareList, Bool direct) {
  return table.glXCreateNewContext(dpy, config, renderType, shareList, direct);
}

GLXContext GLAPIENTRY glXGetCurrentContext(void) {
  return table.glXGetCurrentContext();
}

Display* GLAPIENTRY glXGetCurrentDisplay(void) {
  return table.glXGetCurrentDisplay();
}

GLXDrawable GLAPIENTRY glXGetCurrentDrawable(void) {
  return table.glXGetCurrentDrawable();
}

// The current context belongs to the calling thread, so workers can each bind their own through
// this one shared slot.
Bool GLAPIENTRY glXMakeContextCurrent(Display* dpy, GLXDrawable draw, GLXDrawable read,
                                      GLXContext ctx) {
  return table.glXMakeContextCurrent(dpy, draw, read, ctx);
}

int GLAPIENTRY glXQueryContext(Display* dpy, GLXContext ctx, int attribute, int* value) {
  return table.glXQueryContext(dpy, ctx, attribute, value);
}

// Gated as a whole, so the switch holds whether the library's own matrix calls bind to the
// wrappers above or go straight to the driver.
void GLAPIENTRY gluLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX,
                          GLdouble centerY, GLdouble centerZ, GLdouble upX, GLdouble upY,
                          GLdouble upZ) {
  if (!drawing) return;
  table.gluLookAt(eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ);
}

void GLAPIENTRY gluOrtho2D(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top) {
  if (!drawing) return;
  table.gluOrtho2D(left, right, bottom, top);
}

// Multiplies the current matrix and so depends on the glMatrixMode and glLoadIdentity before it.
// All three are gated, so set_default_projection called with drawing off leaves the driver's
// projection and viewport as they were.
void GLAPIENTRY gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
  if (!drawing) return;
  table.gluPerspective(fovy, aspect, zNear, zFar);
}

}  // extern "C"
