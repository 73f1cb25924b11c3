// The batched shader path. A polygon becomes a fan of triangles from its first vertex, a
// quad two triangles; lines stay lines. One vertex shader serves every draw, so coplanar
// layers drawn with LEQUAL get the very same depths.
#define GL_GLEXT_PROTOTYPES
#include "render/shader_path.h"

#include <cstddef>
#include <cstdio>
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

constexpr const char* FragmentShader = R"(
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D u_picture;
uniform float u_textured;
uniform float u_alphaAbove;
varying vec2 v_texCoord;
varying vec4 v_colour;
void main() {
  vec4 c = v_colour;
  if (u_textured > 0.5) c *= texture2D(u_picture, v_texCoord);
  if (u_alphaAbove >= 0.0 && c.a <= u_alphaAbove) discard;
  gl_FragColor = c;
}
)";

enum Attribute : GLuint { PositionAttribute, TexCoordAttribute, ColourAttribute };

struct Vertex {
  float position[3];
  float texCoord[2];
  float colour[4];
};

struct ShaderPathState {
  GLuint program = 0;
  GLuint buffer = 0;
  GLint modelViewProjection = -1, textureMatrix = -1, textured = -1, alphaAbove = -1;
  // The batch and what it is drawn with.
  std::vector<Vertex> batch;
  GLenum batchMode = GL_TRIANGLES;
  DrawState batchState;
  TextureHandle batchTexture = 0;
  Matrix batchModelViewProjection{};
  Matrix batchTextureMatrix{};
  // The primitive being emitted.
  Primitive primitive = Primitive::Polygon;
  std::vector<Vertex> pending;
};
ShaderPathState Shader;

GLuint CompileShader(GLenum kind, const char* source) {
  const GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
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

void ApplyBlendAndDepth(const DrawState& state) {
  if (state.blend == BlendMode::Opaque) {
    glDisable(GL_BLEND);
  } else {
    glEnable(GL_BLEND);
    switch (state.blend) {
      case BlendMode::Additive: glBlendFunc(GL_ONE, GL_ONE); break;
      case BlendMode::AlphaBlend: glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); break;
      case BlendMode::ColourBlend: glBlendFunc(GL_ONE_MINUS_SRC_COLOR, GL_SRC_COLOR); break;
      case BlendMode::Opaque: break;
    }
  }
  if (state.depth == DepthTest::Off) {
    glDisable(GL_DEPTH_TEST);
  } else {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(state.depth == DepthTest::LessEqual ? GL_LEQUAL : GL_LESS);
  }
  glDepthMask(state.depthWrite ? GL_TRUE : GL_FALSE);
}

void AppendTriangle(const Vertex& a, const Vertex& b, const Vertex& c) {
  Shader.batch.push_back(a);
  Shader.batch.push_back(b);
  Shader.batch.push_back(c);
}

}  // namespace

bool StartShaderPath() {
  const GLuint vertex = CompileShader(GL_VERTEX_SHADER, VertexShader);
  const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, FragmentShader);
  if (!vertex || !fragment) return false;
  Shader.program = glCreateProgram();
  glAttachShader(Shader.program, vertex);
  glAttachShader(Shader.program, fragment);
  glBindAttribLocation(Shader.program, PositionAttribute, "a_position");
  glBindAttribLocation(Shader.program, TexCoordAttribute, "a_texCoord");
  glBindAttribLocation(Shader.program, ColourAttribute, "a_colour");
  glLinkProgram(Shader.program);
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint linked = GL_FALSE;
  glGetProgramiv(Shader.program, GL_LINK_STATUS, &linked);
  if (!linked) {
    std::fprintf(stderr, "vantrelline: the shader path's program does not link\n");
    return false;
  }
  Shader.modelViewProjection = glGetUniformLocation(Shader.program, "u_modelViewProjection");
  Shader.textureMatrix = glGetUniformLocation(Shader.program, "u_textureMatrix");
  Shader.textured = glGetUniformLocation(Shader.program, "u_textured");
  Shader.alphaAbove = glGetUniformLocation(Shader.program, "u_alphaAbove");
  glUseProgram(Shader.program);
  glUniform1i(glGetUniformLocation(Shader.program, "u_picture"), 0);
  glGenBuffers(1, &Shader.buffer);
  glBindBuffer(GL_ARRAY_BUFFER, Shader.buffer);
  glEnableVertexAttribArray(PositionAttribute);
  glEnableVertexAttribArray(TexCoordAttribute);
  glEnableVertexAttribArray(ColourAttribute);
  return true;
}

void ShaderBegin(Primitive primitive) {
  Shader.primitive = primitive;
  Shader.pending.clear();
}

void ShaderVertex(const float position[3], const float texCoord[2], const float colour[4]) {
  Shader.pending.push_back(Vertex{{position[0], position[1], position[2]},
                                  {texCoord[0], texCoord[1]},
                                  {colour[0], colour[1], colour[2], colour[3]}});
}

void ShaderEnd(const DrawState& state, TextureHandle texture, const Matrix& modelViewProjection,
               const Matrix& textureMatrix) {
  const GLenum mode = Shader.primitive == Primitive::Lines ? GL_LINES : GL_TRIANGLES;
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
  const std::vector<Vertex>& v = Shader.pending;
  switch (Shader.primitive) {
    case Primitive::Polygon:
      for (size_t k = 2; k < v.size(); ++k) AppendTriangle(v[0], v[k - 1], v[k]);
      break;
    case Primitive::Quads:
      for (size_t k = 0; k + 3 < v.size(); k += 4) {
        AppendTriangle(v[k], v[k + 1], v[k + 2]);
        AppendTriangle(v[k], v[k + 2], v[k + 3]);
      }
      break;
    case Primitive::Lines:
      for (size_t k = 0; k + 1 < v.size(); k += 2) {
        Shader.batch.push_back(v[k]);
        Shader.batch.push_back(v[k + 1]);
      }
      break;
  }
  Shader.pending.clear();
}

void ShaderFlush() {
  if (Shader.batch.empty()) return;
  const DrawState& state = Shader.batchState;
  ApplyBlendAndDepth(state);
  glUseProgram(Shader.program);
  glUniformMatrix4fv(Shader.modelViewProjection, 1, GL_FALSE, Shader.batchModelViewProjection.data());
  glUniformMatrix4fv(Shader.textureMatrix, 1, GL_FALSE, Shader.batchTextureMatrix.data());
  glUniform1f(Shader.textured, state.textured ? 1.0f : 0.0f);
  glUniform1f(Shader.alphaAbove, state.alphaAbove);
  glBindTexture(GL_TEXTURE_2D, Shader.batchTexture);
  glBindBuffer(GL_ARRAY_BUFFER, Shader.buffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(Shader.batch.size() * sizeof(Vertex)), Shader.batch.data(),
               GL_STREAM_DRAW);
  glVertexAttribPointer(PositionAttribute, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<const void*>(offsetof(Vertex, position)));
  glVertexAttribPointer(TexCoordAttribute, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<const void*>(offsetof(Vertex, texCoord)));
  glVertexAttribPointer(ColourAttribute, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<const void*>(offsetof(Vertex, colour)));
  glDrawArrays(Shader.batchMode, 0, static_cast<GLsizei>(Shader.batch.size()));
  Shader.batch.clear();
}
