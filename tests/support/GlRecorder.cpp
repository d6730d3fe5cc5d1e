// The --wrap functions behind GlRecorder: each records its call when a
// recorder is active and forwards to the real GL entry point. The wrapper
// definitions below are the list of wrapped names: tests/CMakeLists.txt
// links with --wrap for every line that starts "<type> WRAP(glName)", so a
// new wrapper needs no edit anywhere else (its REAL declaration aside, which
// the compiler asks for).
#include "support/GlRecorder.h"

#include <GL/gl.h>

#include <cstring>

namespace {
// Logs OpenGL calls for tests while still carrying them out. The linker sends each wrapped call to
// its __wrap_ function, which passes the name, the numeric arguments and sometimes a copy of the
// pointed-to bytes to rec, and calls the __real_ function. rec adds the call to the one active
// recorder or drops it when there is none. The unpack alignment and the vertex pointer are
// followed even without a recorder, because one created later needs them to size and read the
// caller's data.
GlRecorder* gActive = nullptr;

// Takes the values over by move. Wrappers must copy whatever a pointer argument leads to before
// calling this, since a record can outlive the caller's buffer.
void rec(const char* name, std::vector<double> args, std::vector<unsigned char> bytes = {}) {
    if (gActive) gActive->add(GlCall{name, std::move(args), std::move(bytes)});
}

// Starts at 4, the value OpenGL gives a new context.
GLint gUnpackAlignment = 4;  // mirrors the unpack alignment to size recorded pixel data
}  // namespace

// The newest recorder takes over. One made earlier receives nothing more, even after the newer one
// is gone, as no link back to it is kept.
GlRecorder::GlRecorder() { gActive = this; }
GlRecorder::~GlRecorder() {
    // The check lets an older recorder be destroyed without switching off a newer one.
    if (gActive == this) gActive = nullptr;
}
// Null when no recorder is active.
GlRecorder* GlRecorder::active() { return gActive; }

// Returns copies in recorded order, so the result stays valid while further calls are logged.
std::vector<GlCall> GlRecorder::named(const std::string& name) const {
    std::vector<GlCall> out;
    for (const GlCall& c : calls_)
        if (c.name == name) out.push_back(c);
    return out;
}

// Names must match exactly: a count of glColor3f leaves out glColor3fv, which is logged under its
// own name.
std::size_t GlRecorder::count(const std::string& name) const {
    std::size_t n = 0;
    for (const GlCall& c : calls_) n += (c.name == name);
    return n;
}

// Gives the bare sequence of calls, for checks on order rather than on arguments.
std::vector<std::string> GlRecorder::names() const {
    std::vector<std::string> out;
    for (const GlCall& c : calls_) out.push_back(c.name);
    return out;
}

// The ## pastes the name on, so REAL(glEnd) becomes __real_glEnd and WRAP(glEnd) becomes
// __wrap_glEnd, the two symbols the linker's --wrap option works with.
#define REAL(fn) __real_##fn
#define WRAP(fn) __wrap_##fn

extern "C" {
// Declarations of the real entry points that the linker supplies.
void REAL(glBindTexture)(GLenum, GLuint);
// C linkage keeps parameter types out of the symbol name, so a declaration that disagreed with
// OpenGL's would still link. Keep these signatures identical to the ones in GL/gl.h.
void REAL(glColor3f)(GLfloat, GLfloat, GLfloat);
void REAL(glColor3fv)(const GLfloat*);
void REAL(glCallList)(GLuint);
void REAL(glCallLists)(GLsizei, GLenum, const GLvoid*);
void REAL(glListBase)(GLuint);
void REAL(glRasterPos3f)(GLfloat, GLfloat, GLfloat);
void REAL(glRectf)(GLfloat, GLfloat, GLfloat, GLfloat);
GLuint REAL(glGenLists)(GLsizei);
void REAL(glNewList)(GLuint, GLenum);
void REAL(glEndList)(void);
void REAL(glDeleteLists)(GLuint, GLsizei);
void REAL(glBitmap)(GLsizei, GLsizei, GLfloat, GLfloat, GLfloat, GLfloat, const GLubyte*);
void REAL(glBegin)(GLenum);
void REAL(glEnd)(void);
void REAL(glVertex3f)(GLfloat, GLfloat, GLfloat);
void REAL(glVertex3fv)(const GLfloat*);
void REAL(glTexCoord2f)(GLfloat, GLfloat);
void REAL(glTexCoord2fv)(const GLfloat*);
void REAL(glTexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const GLvoid*);
void REAL(glTexParameterf)(GLenum, GLenum, GLfloat);
void REAL(glPixelStorei)(GLenum, GLint);
void REAL(glPushMatrix)(void);
void REAL(glPopMatrix)(void);
void REAL(glTranslatef)(GLfloat, GLfloat, GLfloat);
void REAL(glScalef)(GLfloat, GLfloat, GLfloat);
void REAL(glMultMatrixf)(const GLfloat*);
void REAL(glLoadMatrixf)(const GLfloat*);
void REAL(glViewport)(GLint, GLint, GLsizei, GLsizei);
void REAL(glLoadIdentity)(void);
void REAL(glMatrixMode)(GLenum);
void REAL(glOrtho)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble);
void REAL(glFrustum)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble);
void REAL(glEnable)(GLenum);
void REAL(glDisable)(GLenum);
void REAL(glStencilFunc)(GLenum, GLint, GLuint);
void REAL(glStencilOp)(GLenum, GLenum, GLenum);
void REAL(glDepthMask)(GLboolean);
void REAL(glScissor)(GLint, GLint, GLsizei, GLsizei);
void REAL(glColorMask)(GLboolean, GLboolean, GLboolean, GLboolean);
void REAL(glClear)(GLbitfield);
void REAL(glClearColor)(GLclampf, GLclampf, GLclampf, GLclampf);
void REAL(glDepthFunc)(GLenum);
void REAL(glClearDepth)(GLclampd);
void REAL(glTexEnvf)(GLenum, GLenum, GLfloat);
void REAL(glShadeModel)(GLenum);
void REAL(glFogi)(GLenum, GLint);
void REAL(glFogf)(GLenum, GLfloat);
void REAL(glFogfv)(GLenum, const GLfloat*);
void REAL(glGenTextures)(GLsizei, GLuint*);
void REAL(glFlush)(void);
void REAL(glFinish)(void);
void REAL(glEnableClientState)(GLenum);
void REAL(glDisableClientState)(GLenum);
void REAL(glVertexPointer)(GLint, GLenum, GLsizei, const GLvoid*);
void REAL(glTexCoordPointer)(GLint, GLenum, GLsizei, const GLvoid*);
void REAL(glDrawArrays)(GLenum, GLint, GLsizei);

// The casts are needed because a braced list refuses to narrow an integer variable to double. No
// value is lost, as a double holds every 32-bit integer exactly.
void WRAP(glBindTexture)(GLenum t, GLuint n) {
    rec("glBindTexture", {double(t), double(n)});
    REAL(glBindTexture)(t, n);
}
// Floats widen to double without a cast but keep their float rounding: 0.1f is recorded as about
// 0.1000000015, so compare with 0.1f or with a tolerance.
void WRAP(glColor3f)(GLfloat r, GLfloat g, GLfloat b) {
    rec("glColor3f", {r, g, b});
    REAL(glColor3f)(r, g, b);
}
// Copies the three components now, because the caller may reuse the array after the call.
void WRAP(glColor3fv)(const GLfloat* v) {
    rec("glColor3fv", {v[0], v[1], v[2]});
    REAL(glColor3fv)(v);
}
void WRAP(glCallList)(GLuint l) {
    rec("glCallList", {double(l)});
    REAL(glCallList)(l);
}
// Keeps the list numbers only when they come as unsigned bytes, the usual form for text: "Hi" is
// stored as 72, 105. The bytes are stored as passed, without the glListBase offset. For other
// types just the count and the type are recorded.
void WRAP(glCallLists)(GLsizei n, GLenum type, const GLvoid* lists) {
    std::vector<unsigned char> bytes;
    if (type == GL_UNSIGNED_BYTE && n > 0) {
        const auto* p = static_cast<const unsigned char*>(lists);
        bytes.assign(p, p + n);
    }
    rec("glCallLists", {double(n), double(type)}, std::move(bytes));
    REAL(glCallLists)(n, type, lists);
}
void WRAP(glListBase)(GLuint b) {
    rec("glListBase", {double(b)});
    REAL(glListBase)(b);
}
void WRAP(glRasterPos3f)(GLfloat x, GLfloat y, GLfloat z) {
    rec("glRasterPos3f", {x, y, z});
    REAL(glRasterPos3f)(x, y, z);
}
void WRAP(glRectf)(GLfloat x0, GLfloat y0, GLfloat x1, GLfloat y1) {
    rec("glRectf", {x0, y0, x1, y1});
    REAL(glRectf)(x0, y0, x1, y1);
}
// The real call comes first because the base it returns is part of the record: args are the number
// of lists, then the base.
GLuint WRAP(glGenLists)(GLsizei n) {
    GLuint base = REAL(glGenLists)(n);
    rec("glGenLists", {double(n), double(base)});
    return base;
}
// Calls made while a list is being compiled are recorded as they are made. Running the list later
// adds only the glCallList itself, since the library replays the contents without passing through
// these wrappers.
void WRAP(glNewList)(GLuint l, GLenum m) {
    rec("glNewList", {double(l), double(m)});
    REAL(glNewList)(l, m);
}
void WRAP(glEndList)(void) {
    rec("glEndList", {});
    REAL(glEndList)();
}
void WRAP(glDeleteLists)(GLuint l, GLsizei n) {
    rec("glDeleteLists", {double(l), double(n)});
    REAL(glDeleteLists)(l, n);
}
void WRAP(glBitmap)(GLsizei w, GLsizei h, GLfloat xo, GLfloat yo, GLfloat xm, GLfloat ym, const GLubyte* bm) {
    std::vector<unsigned char> bytes;
    // A null bitmap is legal in OpenGL and just moves the raster position; it is recorded with no
    // bytes.
    if (bm && w > 0 && h > 0) {
        // Rows of ceil(w / 8) bytes at the unpack alignment in force.
        size_t row = (size_t(w) + 7) / 8;
        // With w = 10 and alignment 4, the row of 2 bytes is padded to (2 + 3) / 4 * 4 = 4, so a
        // bitmap 12 rows high is copied as 48 bytes.
        size_t a = size_t(gUnpackAlignment);
        row = (row + a - 1) / a * a;
        bytes.assign(bm, bm + row * size_t(h));
    }
    rec("glBitmap", {double(w), double(h), xo, yo, xm, ym}, std::move(bytes));
    REAL(glBitmap)(w, h, xo, yo, xm, ym, bm);
}
void WRAP(glBegin)(GLenum m) {
    rec("glBegin", {double(m)});
    REAL(glBegin)(m);
}
void WRAP(glEnd)(void) {
    rec("glEnd", {});
    REAL(glEnd)();
}
void WRAP(glVertex3f)(GLfloat x, GLfloat y, GLfloat z) {
    rec("glVertex3f", {x, y, z});
    REAL(glVertex3f)(x, y, z);
}
void WRAP(glVertex3fv)(const GLfloat* v) {
    rec("glVertex3fv", {v[0], v[1], v[2]});
    REAL(glVertex3fv)(v);
}
void WRAP(glTexCoord2f)(GLfloat s, GLfloat t) {
    rec("glTexCoord2f", {s, t});
    REAL(glTexCoord2f)(s, t);
}
void WRAP(glTexCoord2fv)(const GLfloat* v) {
    rec("glTexCoord2fv", {v[0], v[1]});
    REAL(glTexCoord2fv)(v);
}
// Copies the pixels for unsigned byte data only. The size assumes that no unpack row length or
// skip is set, because the alignment is the one unpack setting followed here.
void WRAP(glTexImage2D)(GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border, GLenum format,
                        GLenum type, const GLvoid* pixels) {
    std::vector<unsigned char> bytes;
    // Null pixels reserve a texture without filling it, so there is nothing to copy.
    if (pixels && type == GL_UNSIGNED_BYTE && w > 0 && h > 0) {
        // Formats other than RGBA and RGB count as one byte per pixel, which fits GL_ALPHA and
        // GL_LUMINANCE.
        size_t comps = format == GL_RGBA ? 4 : (format == GL_RGB ? 3 : 1);
        size_t a = size_t(gUnpackAlignment);
        // For w = 5 in RGB at alignment 4, 15 bytes are padded to (15 + 3) / 4 * 4 = 16. The copy
        // includes the last row's padding, so the caller's buffer must hold row * h bytes.
        size_t row = (size_t(w) * comps + a - 1) / a * a;
        const auto* p = static_cast<const unsigned char*>(pixels);
        bytes.assign(p, p + row * size_t(h));
    }
    rec("glTexImage2D",
        {double(target), double(level), double(internal), double(w), double(h), double(border), double(format),
         double(type)},
        std::move(bytes));
    REAL(glTexImage2D)(target, level, internal, w, h, border, format, type, pixels);
}
void WRAP(glTexParameterf)(GLenum t, GLenum p, GLfloat v) {
    rec("glTexParameterf", {double(t), double(p), v});
    REAL(glTexParameterf)(t, p, v);
}
void WRAP(glPixelStorei)(GLenum p, GLint v) {
    // Done whether or not a recorder is active; otherwise one created after this call would size
    // its bitmaps and textures with an old alignment.
    if (p == GL_UNPACK_ALIGNMENT) gUnpackAlignment = v;
    rec("glPixelStorei", {double(p), double(v)});
    REAL(glPixelStorei)(p, v);
}
void WRAP(glPushMatrix)(void) {
    rec("glPushMatrix", {});
    REAL(glPushMatrix)();
}
void WRAP(glPopMatrix)(void) {
    rec("glPopMatrix", {});
    REAL(glPopMatrix)();
}
void WRAP(glTranslatef)(GLfloat x, GLfloat y, GLfloat z) {
    rec("glTranslatef", {x, y, z});
    REAL(glTranslatef)(x, y, z);
}
void WRAP(glScalef)(GLfloat x, GLfloat y, GLfloat z) {
    rec("glScalef", {x, y, z});
    REAL(glScalef)(x, y, z);
}
// Records all 16 values in OpenGL's column-major order, so a translation is found in args 12, 13
// and 14.
void WRAP(glMultMatrixf)(const GLfloat* m) {
    rec("glMultMatrixf", std::vector<double>(m, m + 16));
    REAL(glMultMatrixf)(m);
}
void WRAP(glLoadMatrixf)(const GLfloat* m) {
    rec("glLoadMatrixf", std::vector<double>(m, m + 16));
    REAL(glLoadMatrixf)(m);
}
void WRAP(glViewport)(GLint x, GLint y, GLsizei width, GLsizei height) {
    rec("glViewport", {double(x), double(y), double(width), double(height)});
    REAL(glViewport)(x, y, width, height);
}
void WRAP(glLoadIdentity)(void) {
    rec("glLoadIdentity", {});
    REAL(glLoadIdentity)();
}
void WRAP(glMatrixMode)(GLenum m) {
    rec("glMatrixMode", {double(m)});
    REAL(glMatrixMode)(m);
}
void WRAP(glOrtho)(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
    rec("glOrtho", {l, r, b, t, n, f});
    REAL(glOrtho)(l, r, b, t, n, f);
}
void WRAP(glFrustum)(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
    rec("glFrustum", {l, r, b, t, n, f});
    REAL(glFrustum)(l, r, b, t, n, f);
}
void WRAP(glEnable)(GLenum c) {
    rec("glEnable", {double(c)});
    REAL(glEnable)(c);
}
void WRAP(glDisable)(GLenum c) {
    rec("glDisable", {double(c)});
    REAL(glDisable)(c);
}
// The mask is unsigned, so ~0u is recorded as 4294967295 and not as -1.
void WRAP(glStencilFunc)(GLenum f, GLint r, GLuint m) {
    rec("glStencilFunc", {double(f), double(r), double(m)});
    REAL(glStencilFunc)(f, r, m);
}
void WRAP(glStencilOp)(GLenum a, GLenum b, GLenum c) {
    rec("glStencilOp", {double(a), double(b), double(c)});
    REAL(glStencilOp)(a, b, c);
}
void WRAP(glDepthMask)(GLboolean f) {
    rec("glDepthMask", {double(f)});
    REAL(glDepthMask)(f);
}
void WRAP(glScissor)(GLint x, GLint y, GLsizei w, GLsizei h) {
    rec("glScissor", {double(x), double(y), double(w), double(h)});
    REAL(glScissor)(x, y, w, h);
}
void WRAP(glColorMask)(GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
    rec("glColorMask", {double(r), double(g), double(b), double(a)});
    REAL(glColorMask)(r, g, b, a);
}
// The bits arrive as one number: colour and depth together are 0x4000 | 0x100, recorded as 16640.
void WRAP(glClear)(GLbitfield m) {
    rec("glClear", {double(m)});
    REAL(glClear)(m);
}
void WRAP(glFlush)(void) {
    rec("glFlush", {});
    REAL(glFlush)();
}
void WRAP(glFinish)(void) {
    rec("glFinish", {});
    REAL(glFinish)();
}
void WRAP(glEnableClientState)(GLenum a) {
    rec("glEnableClientState", {double(a)});
    REAL(glEnableClientState)(a);
}
// The vertex pointer is remembered so that glDrawArrays can record the
// positions it draws (float arrays only, while the array is enabled).
namespace {
// Borrowed from the caller and read again at each draw, so the array must stay alive until then.
// It is read as an address in client memory.
const GLfloat* gVertexPointer = nullptr;
GLsizei gVertexStride = 0;  // in floats
GLint gVertexSize = 0;
}  // namespace
void WRAP(glDisableClientState)(GLenum a) {
    rec("glDisableClientState", {double(a)});
    // Positions are recorded again only after another glVertexPointer call; enabling the array
    // does not bring the pointer back.
    if (a == GL_VERTEX_ARRAY) gVertexPointer = nullptr;
    REAL(glDisableClientState)(a);
}
void WRAP(glVertexPointer)(GLint size, GLenum type, GLsizei stride, const GLvoid* p) {
    rec("glVertexPointer", {double(size), double(type), double(stride)});
    // Arrays of other types leave this null, and their draws are recorded without positions.
    gVertexPointer = type == GL_FLOAT ? static_cast<const GLfloat*>(p) : nullptr;
    gVertexSize = size;
    // OpenGL gives the stride in bytes, with 0 meaning tightly packed. A stride of 20 becomes 5
    // floats, and a stride of 0 with size 3 becomes 3. The stride must be a multiple of the float
    // size for the steps to land on vertices.
    gVertexStride = stride ? GLsizei(stride / GLsizei(sizeof(GLfloat))) : size;
    REAL(glVertexPointer)(size, type, stride, p);
}
void WRAP(glTexCoordPointer)(GLint size, GLenum type, GLsizei stride, const GLvoid* p) {
    rec("glTexCoordPointer", {double(size), double(type), double(stride)});
    REAL(glTexCoordPointer)(size, type, stride, p);
}
// args: mode, first, count, then each drawn vertex's position.
void WRAP(glDrawArrays)(GLenum mode, GLint first, GLsizei count) {
    std::vector<double> args = {double(mode), double(first), double(count)};
    if (gVertexPointer) {
        for (GLsizei i = 0; i < count; ++i) {
            // With first = 2 and a stride of 5 floats, reading starts at float 10. The casts make
            // the multiplication run in size_t rather than int.
            const GLfloat* v = gVertexPointer + size_t(first + i) * size_t(gVertexStride);
            // Appends as many numbers as the array has components, so 4 vertices of size 3 give 3
            // + 4 * 3 = 15 args in all.
            args.insert(args.end(), v, v + gVertexSize);
        }
    }
    rec("glDrawArrays", std::move(args));
    REAL(glDrawArrays)(mode, first, count);
}
void WRAP(glClearColor)(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
    rec("glClearColor", {r, g, b, a});
    REAL(glClearColor)(r, g, b, a);
}
void WRAP(glDepthFunc)(GLenum f) {
    rec("glDepthFunc", {double(f)});
    REAL(glDepthFunc)(f);
}
void WRAP(glClearDepth)(GLclampd d) {
    rec("glClearDepth", {d});
    REAL(glClearDepth)(d);
}
void WRAP(glTexEnvf)(GLenum t, GLenum p, GLfloat v) {
    rec("glTexEnvf", {double(t), double(p), v});
    REAL(glTexEnvf)(t, p, v);
}
void WRAP(glShadeModel)(GLenum m) {
    rec("glShadeModel", {double(m)});
    REAL(glShadeModel)(m);
}
// Symbolic values are recorded as their numbers too: a fog mode of GL_LINEAR appears as 9729.
void WRAP(glFogi)(GLenum p, GLint v) {
    rec("glFogi", {double(p), double(v)});
    REAL(glFogi)(p, v);
}
void WRAP(glFogf)(GLenum p, GLfloat v) {
    rec("glFogf", {double(p), v});
    REAL(glFogf)(p, v);
}
// Reads four floats whatever the parameter, as GL_FOG_COLOR needs, so v must always point to four.
void WRAP(glFogfv)(GLenum p, const GLfloat* v) {
    rec("glFogfv", {double(p), v[0], v[1], v[2], v[3]});
    REAL(glFogfv)(p, v);
}
// Forwards first, because the names exist only once OpenGL has written them. Two textures named 7
// and 8 are recorded as 2, 7, 8.
void WRAP(glGenTextures)(GLsizei n, GLuint* names) {
    REAL(glGenTextures)(n, names);
    std::vector<double> a{double(n)};
    for (GLsizei i = 0; i < n; ++i) a.push_back(names[i]);
    rec("glGenTextures", std::move(a));
}
}  // extern "C"
