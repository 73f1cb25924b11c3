// The batched shader path. A polygon becomes a fan of triangles from its first vertex, a
// quad two triangles; lines stay lines. One vertex shader serves every draw, so coplanar
// layers drawn with LEQUAL get the very same depths.
#define GL_GLEXT_PROTOTYPES
#include "render/shader_path.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/gl.h"

namespace {

constexpr const char* VertexShader = R"(
#ifdef GL_ES
precision highp float;
#endif
uniform mat4 u_modelViewProjection;
uniform mat4 u_textureMatrix;
attribute vec3 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_colour;
varying vec2 v_texCoord;
varying vec4 v_colour;
void main() {
  gl_Position = u_modelViewProjection * vec4(a_position, 1.0);
  vec4 t = u_textureMatrix * vec4(a_texCoord, 0.0, 1.0);
  v_texCoord = t.xy / t.w;
  v_colour = clamp(a_colour, 0.0, 1.0);
}
)";

// Compiled once per program variant, after the variant's #define lines (TEXTURED,
// ALPHA_TEST): a branch-free shader per state rather than one that tests uniforms per
// fragment, as a software rasterizer runs every fragment through the whole shader.
constexpr const char* FragmentShader = R"(
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D u_picture;
uniform float u_alphaAbove;
varying vec2 v_texCoord;
varying vec4 v_colour;
void main() {
  vec4 c = v_colour;
#ifdef TEXTURED
  c *= texture2D(u_picture, v_texCoord);
#endif
#ifdef ALPHA_TEST
  if (c.a <= u_alphaAbove) discard;
#endif
  gl_FragColor = c;
}
)";

enum Attribute : GLuint { PositionAttribute, TexCoordAttribute, ColourAttribute };

struct Vertex {
  float position[3];
  float texCoord[2];
  float colour[4];
};

// The program variants: bit 0 textured, bit 1 alpha test.
constexpr int TexturedVariant = 1;
constexpr int AlphaTestVariant = 2;
constexpr int VariantCount = 4;

// One linked program and the uniform values it last received (uniforms belong to a program,
// so each keeps its own; a value is sent again only when it differs).
struct ProgramVariant {
  GLuint program = 0;
  GLint modelViewProjection = -1, textureMatrix = -1, alphaAbove = -1;
  Matrix sentModelViewProjection{};
  Matrix sentTextureMatrix{};
  float sentAlphaAbove = DrawState::NoAlphaTest;
  bool sentAny = false;
};

struct ShaderPathState {
  ProgramVariant variants[VariantCount];
  GLuint buffer = 0;
  int usedVariant = -1;  // the program in use, -1 before the first batch
  DrawState applied;     // blend, depth and depth mask as GL holds them
  bool appliedKnown = false;
  // The batch and what it is drawn with.
  std::vector<Vertex> batch;
  GLenum batchMode = GL_TRIANGLES;
  DrawState batchState;
  TextureHandle batchTexture = 0;
  Matrix batchModelViewProjection{};
  Matrix batchTextureMatrix{};
  // The primitive being emitted: its kind, where its vertices start in the batch and how
  // many have come (a polygon keeps only its fan's first and last vertex in `corners`).
  Primitive primitive = Primitive::Polygon;
  size_t primitiveVertices = 0;
  Vertex corners[4]{};
};
ShaderPathState Shader;

GLuint CompileShader(GLenum kind, const char* defines, const char* source) {
  const GLuint shader = glCreateShader(kind);
  const char* parts[] = {defines, source};
  glShaderSource(shader, 2, parts, nullptr);
  glCompileShader(shader);
  GLint compiled = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled) return shader;
  char log[1024] = {};
  glGetShaderInfoLog(shader, sizeof log, nullptr, log);
  std::fprintf(stderr, "vantrelline: the shader path's %s shader does not compile: %s\n",
               kind == GL_VERTEX_SHADER ? "vertex" : "fragment", log);
  glDeleteShader(shader);
  return 0;
}

// Links the variant from the one vertex shader shared by all of them.
bool LinkVariant(int index, GLuint vertex) {
  std::string defines;
  if (index & TexturedVariant) defines += "#define TEXTURED\n";
  if (index & AlphaTestVariant) defines += "#define ALPHA_TEST\n";
  const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, defines.c_str(), FragmentShader);
  if (!fragment) return false;
  ProgramVariant& variant = Shader.variants[index];
  variant.program = glCreateProgram();
  glAttachShader(variant.program, vertex);
  glAttachShader(variant.program, fragment);
  glBindAttribLocation(variant.program, PositionAttribute, "a_position");
  glBindAttribLocation(variant.program, TexCoordAttribute, "a_texCoord");
  glBindAttribLocation(variant.program, ColourAttribute, "a_colour");
  glLinkProgram(variant.program);
  glDeleteShader(fragment);
  GLint linked = GL_FALSE;
  glGetProgramiv(variant.program, GL_LINK_STATUS, &linked);
  if (!linked) {
    std::fprintf(stderr, "vantrelline: the shader path's program does not link\n");
    return false;
  }
  variant.modelViewProjection = glGetUniformLocation(variant.program, "u_modelViewProjection");
  variant.textureMatrix = glGetUniformLocation(variant.program, "u_textureMatrix");
  variant.alphaAbove = glGetUniformLocation(variant.program, "u_alphaAbove");
  glUseProgram(variant.program);
  glUniform1i(glGetUniformLocation(variant.program, "u_picture"), 0);
  return true;
}

void ApplyBlendAndDepth(const DrawState& state) {
  const DrawState& held = Shader.applied;
  const bool known = Shader.appliedKnown;
  if (!known || state.blend != held.blend) {
    if (state.blend == BlendMode::Opaque) glDisable(GL_BLEND);
    else glEnable(GL_BLEND);
    switch (state.blend) {
      case BlendMode::Additive: glBlendFunc(GL_ONE, GL_ONE); break;
      case BlendMode::AlphaBlend: glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); break;
      case BlendMode::ColourBlend: glBlendFunc(GL_ONE_MINUS_SRC_COLOR, GL_SRC_COLOR); break;
      case BlendMode::Opaque: break;
    }
  }
  if (!known || state.depth != held.depth) {
    if (state.depth == DepthTest::Off) {
      glDisable(GL_DEPTH_TEST);
    } else {
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(state.depth == DepthTest::LessEqual ? GL_LEQUAL : GL_LESS);
    }
  }
  if (!known || state.depthWrite != held.depthWrite) glDepthMask(state.depthWrite ? GL_TRUE : GL_FALSE);
  Shader.applied = state;
  Shader.appliedKnown = true;
}

// Selects the batch's program and sends the uniforms it does not hold yet.
void UseVariantFor(const DrawState& state) {
  const int index = (state.textured ? TexturedVariant : 0) | (state.alphaAbove != DrawState::NoAlphaTest ? AlphaTestVariant : 0);
  ProgramVariant& variant = Shader.variants[index];
  if (index != Shader.usedVariant) {
    glUseProgram(variant.program);
    Shader.usedVariant = index;
  }
  if (!variant.sentAny || variant.sentModelViewProjection != Shader.batchModelViewProjection) {
    glUniformMatrix4fv(variant.modelViewProjection, 1, GL_FALSE, Shader.batchModelViewProjection.data());
    variant.sentModelViewProjection = Shader.batchModelViewProjection;
  }
  if (!variant.sentAny || variant.sentTextureMatrix != Shader.batchTextureMatrix) {
    glUniformMatrix4fv(variant.textureMatrix, 1, GL_FALSE, Shader.batchTextureMatrix.data());
    variant.sentTextureMatrix = Shader.batchTextureMatrix;
  }
  if (!variant.sentAny || variant.sentAlphaAbove != state.alphaAbove) {
    glUniform1f(variant.alphaAbove, state.alphaAbove);
    variant.sentAlphaAbove = state.alphaAbove;
  }
  variant.sentAny = true;
}

void AppendTriangle(const Vertex& a, const Vertex& b, const Vertex& c) {
  Shader.batch.push_back(a);
  Shader.batch.push_back(b);
  Shader.batch.push_back(c);
}

}  // namespace

bool StartShaderPath() {
  Shader = ShaderPathState{};
  const GLuint vertex = CompileShader(GL_VERTEX_SHADER, "", VertexShader);
  if (!vertex) return false;
  bool linked = true;
  for (int index = 0; index < VariantCount && linked; ++index) linked = LinkVariant(index, vertex);
  glDeleteShader(vertex);
  if (!linked) return false;
  Shader.usedVariant = VariantCount - 1;  // the last one linked is in use
  // One vertex buffer, its layout set once: each batch replaces the buffer's storage.
  glGenBuffers(1, &Shader.buffer);
  glBindBuffer(GL_ARRAY_BUFFER, Shader.buffer);
  glEnableVertexAttribArray(PositionAttribute);
  glEnableVertexAttribArray(TexCoordAttribute);
  glEnableVertexAttribArray(ColourAttribute);
  glVertexAttribPointer(PositionAttribute, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<const void*>(offsetof(Vertex, position)));
  glVertexAttribPointer(TexCoordAttribute, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<const void*>(offsetof(Vertex, texCoord)));
  glVertexAttribPointer(ColourAttribute, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<const void*>(offsetof(Vertex, colour)));
  return true;
}

void ShaderBegin(Primitive primitive, const DrawState& state, TextureHandle texture, const Matrix& modelViewProjection,
                 const Matrix& textureMatrix) {
  const GLenum mode = primitive == Primitive::Lines ? GL_LINES : GL_TRIANGLES;
  if (!Shader.batch.empty() &&
      (mode != Shader.batchMode || !(state == Shader.batchState) || texture != Shader.batchTexture ||
       modelViewProjection != Shader.batchModelViewProjection || textureMatrix != Shader.batchTextureMatrix)) {
    ShaderFlush();
  }
  Shader.batchMode = mode;
  Shader.batchState = state;
  Shader.batchTexture = texture;
  Shader.batchModelViewProjection = modelViewProjection;
  Shader.batchTextureMatrix = textureMatrix;
  Shader.primitive = primitive;
  Shader.primitiveVertices = 0;
}

void ShaderVertex(const float position[3], const float texCoord[2], const float colour[4]) {
  const Vertex v{{position[0], position[1], position[2]},
                 {texCoord[0], texCoord[1]},
                 {colour[0], colour[1], colour[2], colour[3]}};
  const size_t k = Shader.primitiveVertices++;
  switch (Shader.primitive) {
    case Primitive::Polygon:  // a fan from the first vertex: corners[0] first, corners[1] the last
      if (k >= 2) AppendTriangle(Shader.corners[0], Shader.corners[1], v);
      Shader.corners[k == 0 ? 0 : 1] = v;
      break;
    case Primitive::Quads:
      Shader.corners[k % 4] = v;
      if (k % 4 == 3) {
        const Vertex* q = Shader.corners;
        AppendTriangle(q[0], q[1], q[2]);
        AppendTriangle(q[0], q[2], q[3]);
      }
      break;
    case Primitive::Lines:
      Shader.corners[k % 2] = v;
      if (k % 2 == 1) {
        Shader.batch.push_back(Shader.corners[0]);
        Shader.batch.push_back(v);
      }
      break;
  }
}

void ShaderFlush() {
  if (Shader.batch.empty()) return;
  const DrawState& state = Shader.batchState;
  ApplyBlendAndDepth(state);
  UseVariantFor(state);
  glBindTexture(GL_TEXTURE_2D, Shader.batchTexture);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(Shader.batch.size() * sizeof(Vertex)), Shader.batch.data(),
               GL_STREAM_DRAW);
  glDrawArrays(Shader.batchMode, 0, static_cast<GLsizei>(Shader.batch.size()));
  Shader.batch.clear();
}

void ShaderForgetAppliedState() { Shader.appliedKnown = false; }
