// LD_PRELOAD shim: stands in front of the OpenGL entry points through which coordinates,
// colours, normals, matrices and light and fog values reach the driver, and reports every call
// that hands over a NaN or an infinity. Before each draw (glBegin, glCallList, glDrawElements)
// it also reads back the model-view, projection and texture matrices when a matrix operation ran
// since the last look, and glDrawElements has the vertex and normal arrays it draws checked
// element by element. Each call is passed on unchanged.
//
// Standard error gets one line per fault (the first 40), naming the call, its arguments and the
// caller as file+offset (for addr2line), and at exit a summary line:
//   gl_finite_check: N calls checked, M non-finite
#include <GL/gl.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Shared state behind the wrappers below: two running counts for the exit summary and two flags
// that decide when matrices are read back. A matrix read back or an array element inspected adds
// to this count just as a GL call's arguments do, so one draw can raise it by many.
long calls_checked;
long non_finite_calls;
// Starts true so that the first draw reads the matrices even if no matrix call came before it.
// Wrappers that change a matrix set it, and check_matrices clears it.
bool matrices_dirty = true;
// True between glBegin and glEnd, where OpenGL does not allow glGet calls.
bool inside_begin;
// Limits the printed lines, not the counting: the 41st fault still adds to non_finite_calls but
// prints nothing.
constexpr long reported_faults = 40;

// Finds the next definition of a symbol after this library in the loader's search order, which is
// the function that would have run without the preload. Callers keep the result in a
// function-local static, so each lookup happens once, on first use. Fn must match the real
// signature exactly, because the cast checks nothing.
template <typename Fn>
Fn real(const char* name) {
  void* symbol = dlsym(RTLD_NEXT, name);
  if (symbol == nullptr) {
    fprintf(stderr, "gl_finite_check: no %s behind the shim\n", name);
    // Without the real function the call cannot be forwarded, so the process stops here. _exit
    // skips the atexit handlers, so no summary line follows.
    _exit(3);
  }
  return reinterpret_cast<Fn>(symbol);
}

// The caller as "file+0xoffset", so that addr2line -e file 0xoffset names the line.
void describe_caller(const void* address, char* out, size_t size) {
  Dl_info info;
  if (dladdr(address, &info) != 0 && info.dli_fname != nullptr) {
    // The offset is taken from the file's load base, which makes it independent of where the
    // loader placed the file. A return address points just past the call, possibly at the next
    // source line; subtracting 1 lands inside the call instruction. A return address of base +
    // 0x1235 prints as +0x1234.
    snprintf(out, size, "%s+0x%lx", info.dli_fname,
             static_cast<unsigned long>(static_cast<const char*>(address) -
                                        static_cast<const char*>(info.dli_fbase)) -
                 1);
  } else {
    // The address belongs to no loaded file that dladdr knows, so the raw pointer is printed,
    // without the subtraction.
    snprintf(out, size, "%p", address);
  }
}

// Works on float and double alike without converting, so a double such as 1e300 counts as finite.
// A count of 0 gives true.
template <typename T>
bool all_finite(const T* values, int count) {
  for (int k = 0; k < count; ++k)
    if (!std::isfinite(values[k])) return false;
  return true;
}

template <typename T>
void report(const char* function, const T* values, int count, const void* caller) {
  // Counted before the limit is tested, so the summary gives the full number of faults.
  ++non_finite_calls;
  if (non_finite_calls > reported_faults) return;
  char where[512];
  describe_caller(caller, where, sizeof where);
  fprintf(stderr, "gl_finite_check: non-finite argument to %s(", function);
  for (int k = 0; k < count; ++k) fprintf(stderr, "%s%g", k ? ", " : "", double(values[k]));
  fprintf(stderr, ") from %s\n", where);
}

// The common path of every inspection: count it, test it, and report at most one fault however
// many of the values are bad. The values must be readable for the whole of count.
template <typename T>
void check(const char* function, const T* values, int count, const void* caller) {
  ++calls_checked;
  if (!all_finite(values, count)) report(function, values, count, caller);
}

// Reads back the current matrices because finite arguments can still build a non-finite matrix,
// for instance when repeated large scalings overflow. Each of the three counts as one inspection
// of 16 values. A bad matrix is reported once and not again at later draws until another matrix
// call sets the flag.
void check_matrices(const char* before, const void* caller) {
  // Returning inside glBegin leaves the flag set, so the look is postponed rather than lost.
  if (!matrices_dirty || inside_begin) return;
  matrices_dirty = false;
  static const auto get_floatv = real<void (*)(GLenum, GLfloat*)>("glGetFloatv");
  const struct {
    GLenum which;
    const char* name;
  } matrices[] = {{GL_MODELVIEW_MATRIX, "model-view matrix"},
                  {GL_PROJECTION_MATRIX, "projection matrix"},
                  {GL_TEXTURE_MATRIX, "texture matrix"}};
  for (const auto& matrix : matrices) {
    GLfloat m[16];
    get_floatv(matrix.which, m);
    char label[96];
    // Gives labels such as "glBegin (model-view matrix)", which tell a bad matrix apart from a bad
    // argument in the output.
    snprintf(label, sizeof label, "%s (%s)", before, matrix.name);
    check(label, m, 16, caller);
  }
}

// A client array of floats as the driver would read it: `size` components per element.
struct FloatArray {
  // Borrowed from the application, which owns the memory; used within a single glDrawElements
  // call.
  const GLfloat* base = nullptr;
  int size = 0;
  // Counted in floats, not in bytes as OpenGL states it, so it can be used directly in pointer
  // arithmetic on base.
  int stride_floats = 0;
};

// Fills *array from the driver's current client-array state and returns true when the array can be
// inspected. It returns false, leaving *array untouched, when the array is disabled, is not
// GL_FLOAT or has a null pointer. The component count is passed in because normals have no size to
// query: they are always 3.
bool float_array(GLenum enabled, GLenum pointer, GLenum type_query, GLenum stride_query, int size,
                 FloatArray* array) {
  static const auto is_enabled = real<GLboolean (*)(GLenum)>("glIsEnabled");
  static const auto get_pointerv = real<void (*)(GLenum, void**)>("glGetPointerv");
  static const auto get_integerv = real<void (*)(GLenum, GLint*)>("glGetIntegerv");
  if (!is_enabled(enabled)) return false;
  GLint type = 0, stride = 0;
  get_integerv(type_query, &type);
  get_integerv(stride_query, &stride);
  if (type != GL_FLOAT) return false;
  void* base = nullptr;
  get_pointerv(pointer, &base);
  if (base == nullptr) return false;  // a buffer object offset: not client memory
  array->base = static_cast<const GLfloat*>(base);
  array->size = size;
  // OpenGL uses stride 0 for tightly packed elements, so the step is then the element's own size.
  // A stride of 24 bytes becomes 24 / 4 = 6 floats; stride 0 with size 3 becomes 3.
  array->stride_floats = stride ? stride / int(sizeof(GLfloat)) : size;
  return true;
}

void check_element(const char* what, const FloatArray& array, unsigned index, const void* caller) {
  // With a stride of 3 floats, index 2 starts at base + 6. Widening the index to size_t first
  // keeps the product from being computed in 32 bits on a 64-bit platform.
  check(what, array.base + size_t(index) * array.stride_floats, array.size, caller);
}

void summary() {
  fprintf(stderr, "gl_finite_check: %ld calls checked, %ld non-finite\n", calls_checked,
          non_finite_calls);
}

// The constructor of the static object below registers the summary while the library is being
// loaded, so the program needs no call of its own.
struct AtExit {
  AtExit() { atexit(summary); }
} at_exit;

}  // namespace

// Has to be a macro: the builtin gives the return address of the function it is expanded in. Used
// directly in a wrapper it names the application's call; moved into a helper function it would
// name the wrapper.
#define CALLER __builtin_return_address(0)

extern "C" {

// The pattern the other wrappers follow: look up the real function once, gather the arguments into
// an array, check them, then forward the originals. A bad value is forwarded too, so the picture
// stays as it would be without the check.
void glVertex2f(GLfloat x, GLfloat y) {
  static const auto next = real<void (*)(GLfloat, GLfloat)>("glVertex2f");
  const GLfloat v[] = {x, y};
  check("glVertex2f", v, 2, CALLER);
  next(x, y);
}

void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
  static const auto next = real<void (*)(GLfloat, GLfloat, GLfloat)>("glVertex3f");
  const GLfloat v[] = {x, y, z};
  check("glVertex3f", v, 3, CALLER);
  next(x, y, z);
}

// The vector forms check the caller's own memory, so v must point to at least 3 values, as OpenGL
// itself requires.
void glVertex3fv(const GLfloat* v) {
  static const auto next = real<void (*)(const GLfloat*)>("glVertex3fv");
  check("glVertex3fv", v, 3, CALLER);
  next(v);
}

void glVertex3d(GLdouble x, GLdouble y, GLdouble z) {
  static const auto next = real<void (*)(GLdouble, GLdouble, GLdouble)>("glVertex3d");
  const GLdouble v[] = {x, y, z};
  check("glVertex3d", v, 3, CALLER);
  next(x, y, z);
}

void glVertex3dv(const GLdouble* v) {
  static const auto next = real<void (*)(const GLdouble*)>("glVertex3dv");
  check("glVertex3dv", v, 3, CALLER);
  next(v);
}

void glTexCoord2f(GLfloat s, GLfloat t) {
  static const auto next = real<void (*)(GLfloat, GLfloat)>("glTexCoord2f");
  const GLfloat v[] = {s, t};
  check("glTexCoord2f", v, 2, CALLER);
  next(s, t);
}

void glColor3f(GLfloat r, GLfloat g, GLfloat b) {
  static const auto next = real<void (*)(GLfloat, GLfloat, GLfloat)>("glColor3f");
  const GLfloat v[] = {r, g, b};
  check("glColor3f", v, 3, CALLER);
  next(r, g, b);
}

void glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
  static const auto next = real<void (*)(GLfloat, GLfloat, GLfloat, GLfloat)>("glColor4f");
  const GLfloat v[] = {r, g, b, a};
  check("glColor4f", v, 4, CALLER);
  next(r, g, b, a);
}

void glNormal3f(GLfloat x, GLfloat y, GLfloat z) {
  static const auto next = real<void (*)(GLfloat, GLfloat, GLfloat)>("glNormal3f");
  const GLfloat v[] = {x, y, z};
  check("glNormal3f", v, 3, CALLER);
  next(x, y, z);
}

void glNormal3fv(const GLfloat* v) {
  static const auto next = real<void (*)(const GLfloat*)>("glNormal3fv");
  check("glNormal3fv", v, 3, CALLER);
  next(v);
}

void glNormal3d(GLdouble x, GLdouble y, GLdouble z) {
  static const auto next = real<void (*)(GLdouble, GLdouble, GLdouble)>("glNormal3d");
  const GLdouble v[] = {x, y, z};
  check("glNormal3d", v, 3, CALLER);
  next(x, y, z);
}

void glNormal3dv(const GLdouble* v) {
  static const auto next = real<void (*)(const GLdouble*)>("glNormal3dv");
  check("glNormal3dv", v, 3, CALLER);
  next(v);
}

void glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
  static const auto next = real<void (*)(GLfloat, GLfloat, GLfloat)>("glTranslatef");
  const GLfloat v[] = {x, y, z};
  check("glTranslatef", v, 3, CALLER);
  // Set even when the arguments were finite, since the resulting product may not be.
  matrices_dirty = true;
  next(x, y, z);
}

void glTranslated(GLdouble x, GLdouble y, GLdouble z) {
  static const auto next = real<void (*)(GLdouble, GLdouble, GLdouble)>("glTranslated");
  const GLdouble v[] = {x, y, z};
  check("glTranslated", v, 3, CALLER);
  matrices_dirty = true;
  next(x, y, z);
}

void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
  static const auto next = real<void (*)(GLfloat, GLfloat, GLfloat, GLfloat)>("glRotatef");
  const GLfloat v[] = {angle, x, y, z};
  check("glRotatef", v, 4, CALLER);
  matrices_dirty = true;
  next(angle, x, y, z);
}

void glRotated(GLdouble angle, GLdouble x, GLdouble y, GLdouble z) {
  static const auto next = real<void (*)(GLdouble, GLdouble, GLdouble, GLdouble)>("glRotated");
  const GLdouble v[] = {angle, x, y, z};
  check("glRotated", v, 4, CALLER);
  matrices_dirty = true;
  next(angle, x, y, z);
}

void glScalef(GLfloat x, GLfloat y, GLfloat z) {
  static const auto next = real<void (*)(GLfloat, GLfloat, GLfloat)>("glScalef");
  const GLfloat v[] = {x, y, z};
  check("glScalef", v, 3, CALLER);
  matrices_dirty = true;
  next(x, y, z);
}

void glScaled(GLdouble x, GLdouble y, GLdouble z) {
  static const auto next = real<void (*)(GLdouble, GLdouble, GLdouble)>("glScaled");
  const GLdouble v[] = {x, y, z};
  check("glScaled", v, 3, CALLER);
  matrices_dirty = true;
  next(x, y, z);
}

// The 16 values are in column-major order, so m[12] is the x translation. A NaN there is reported
// here as an argument and again at the next draw, when the model-view matrix is read back.
void glMultMatrixf(const GLfloat* m) {
  static const auto next = real<void (*)(const GLfloat*)>("glMultMatrixf");
  check("glMultMatrixf", m, 16, CALLER);
  matrices_dirty = true;
  next(m);
}

void glMultMatrixd(const GLdouble* m) {
  static const auto next = real<void (*)(const GLdouble*)>("glMultMatrixd");
  check("glMultMatrixd", m, 16, CALLER);
  matrices_dirty = true;
  next(m);
}

void glLoadMatrixf(const GLfloat* m) {
  static const auto next = real<void (*)(const GLfloat*)>("glLoadMatrixf");
  check("glLoadMatrixf", m, 16, CALLER);
  matrices_dirty = true;
  next(m);
}

void glLoadMatrixd(const GLdouble* m) {
  static const auto next = real<void (*)(const GLdouble*)>("glLoadMatrixd");
  check("glLoadMatrixd", m, 16, CALLER);
  matrices_dirty = true;
  next(m);
}

void glOrtho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
  static const auto next =
      real<void (*)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble)>("glOrtho");
  const GLdouble v[] = {l, r, b, t, n, f};
  check("glOrtho", v, 6, CALLER);
  matrices_dirty = true;
  next(l, r, b, t, n, f);
}

void glFrustum(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
  static const auto next =
      real<void (*)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble)>("glFrustum");
  const GLdouble v[] = {l, r, b, t, n, f};
  check("glFrustum", v, 6, CALLER);
  matrices_dirty = true;
  next(l, r, b, t, n, f);
}

// Nothing to check without arguments, but the current matrix changes, so the next draw has to look
// again.
void glLoadIdentity() {
  static const auto next = real<void (*)()>("glLoadIdentity");
  matrices_dirty = true;
  next();
}

// Brings back a matrix saved earlier, which may differ from the one last inspected.
void glPopMatrix() {
  static const auto next = real<void (*)()>("glPopMatrix");
  matrices_dirty = true;
  next();
}

// How many floats params holds depends on pname: 4 for colours and the position, 3 for the spot
// direction, 1 for the scalar settings. Checking 4 for a scalar would read past the caller's
// value.
void glLightfv(GLenum light, GLenum pname, const GLfloat* params) {
  static const auto next = real<void (*)(GLenum, GLenum, const GLfloat*)>("glLightfv");
  int count = 4;
  if (pname == GL_SPOT_DIRECTION) count = 3;
  if (pname == GL_SPOT_EXPONENT || pname == GL_SPOT_CUTOFF || pname == GL_CONSTANT_ATTENUATION ||
      pname == GL_LINEAR_ATTENUATION || pname == GL_QUADRATIC_ATTENUATION)
    count = 1;
  check("glLightfv", params, count, CALLER);
  // A light position or direction is transformed by the model-view matrix at this call.
  check_matrices("glLightfv", CALLER);
  next(light, pname, params);
}

void glFogf(GLenum pname, GLfloat param) {
  static const auto next = real<void (*)(GLenum, GLfloat)>("glFogf");
  check("glFogf", &param, 1, CALLER);
  next(pname, param);
}

void glFogfv(GLenum pname, const GLfloat* params) {
  static const auto next = real<void (*)(GLenum, const GLfloat*)>("glFogfv");
  // The fog colour has 4 components; the other fog parameters are single values.
  check("glFogfv", params, pname == GL_FOG_COLOR ? 4 : 1, CALLER);
  next(pname, params);
}

void glClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
  static const auto next = real<void (*)(GLfloat, GLfloat, GLfloat, GLfloat)>("glClearColor");
  const GLfloat v[] = {r, g, b, a};
  check("glClearColor", v, 4, CALLER);
  next(r, g, b, a);
}

void glClearDepth(GLdouble depth) {
  static const auto next = real<void (*)(GLdouble)>("glClearDepth");
  // The parameter's address serves as an array of one.
  check("glClearDepth", &depth, 1, CALLER);
  next(depth);
}

void glPointSize(GLfloat size) {
  static const auto next = real<void (*)(GLfloat)>("glPointSize");
  check("glPointSize", &size, 1, CALLER);
  next(size);
}

void glBegin(GLenum mode) {
  static const auto next = real<void (*)(GLenum)>("glBegin");
  // Must come before inside_begin is set, or check_matrices would return at once and no matrix
  // would be read before the primitive.
  check_matrices("glBegin", CALLER);
  inside_begin = true;
  next(mode);
}

void glEnd() {
  static const auto next = real<void (*)()>("glEnd");
  inside_begin = false;
  next();
}

void glCallList(GLuint list) {
  static const auto next = real<void (*)(GLuint)>("glCallList");
  // Inspects the matrices as they stand when the list starts to run.
  check_matrices("glCallList", CALLER);
  next(list);
}

// Checks the matrices first, then each element the indices name in the enabled float arrays, and
// finally forwards the draw. Three indices with both arrays enabled add 6 inspections, besides up
// to 3 for the matrices. A vertex named by several indices is inspected, and if bad reported, once
// for each of them.
void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  static const auto next = real<void (*)(GLenum, GLsizei, GLenum, const void*)>("glDrawElements");
  check_matrices("glDrawElements", CALLER);
  static const auto get_integerv = real<void (*)(GLenum, GLint*)>("glGetIntegerv");
  GLint vertex_size = 0;
  // Positions may have 2, 3 or 4 components, so the size is asked for rather than assumed.
  get_integerv(GL_VERTEX_ARRAY_SIZE, &vertex_size);
  FloatArray positions, normals;
  const bool with_positions =
      float_array(GL_VERTEX_ARRAY, GL_VERTEX_ARRAY_POINTER, GL_VERTEX_ARRAY_TYPE,
                  GL_VERTEX_ARRAY_STRIDE, vertex_size, &positions);
  const bool with_normals = float_array(GL_NORMAL_ARRAY, GL_NORMAL_ARRAY_POINTER,
                                        GL_NORMAL_ARRAY_TYPE, GL_NORMAL_ARRAY_STRIDE, 3, &normals);
  // With null indices the loop is skipped, and the draw is still forwarded.
  for (GLsizei k = 0; k < count && indices != nullptr; ++k) {
    unsigned index = 0;
    // OpenGL accepts three index types, so what is neither int nor short is read as unsigned
    // bytes.
    if (type == GL_UNSIGNED_INT)
      index = static_cast<const GLuint*>(indices)[k];
    else if (type == GL_UNSIGNED_SHORT)
      index = static_cast<const GLushort*>(indices)[k];
    else
      index = static_cast<const GLubyte*>(indices)[k];
    if (with_positions) check_element("glDrawElements (vertex array)", positions, index, CALLER);
    if (with_normals) check_element("glDrawElements (normal array)", normals, index, CALLER);
  }
  next(mode, count, type, indices);
}

}  // extern "C"
