// The rewrite of the game's desktop shaders for WebGL 1 (GLSL ES 1.00): the committed
// files of game/data as the web layer compiles them, and the forms it refuses.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "vid_glsl_es.h"

namespace {

// Binary mode hands the shader's bytes over unchanged, line endings included. A file that cannot
// be opened comes back as an empty string, with no error raised here.
std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(GlslEs, PixelShaderInputsBecomeVaryingsAndTheOutputGlFragColor) {
  glsl_es_shader shader = glsl_es_from_desktop(read(GAME_DIR "/data/circle.psh").c_str(), 1);
  // The assertion ends the test before a null text could reach the std::string constructor, and
  // prints the line that was refused.
  ASSERT_NE(shader.text, nullptr) << shader.bad_line;
  std::string text = shader.text;
  // Searching backwards from position 0 can match only at 0, so this is a prefix test: nothing may
  // come before the version line.
  EXPECT_EQ(text.rfind("#version 100\nprecision highp float;\n", 0), 0u) << text;
  EXPECT_EQ(text.find("#version 410"), std::string::npos) << text;
  // The output's name becomes a macro, so the assignment in the shader's body, checked next, keeps
  // its wording.
  EXPECT_NE(text.find("\nvarying vec2 world;\n#define fragment gl_FragColor\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("\n    fragment = vec4(min(shade, vec3(1.0)), 1.0);\n"), std::string::npos);
  EXPECT_EQ(text.find("layout"), std::string::npos) << text;
  ASSERT_EQ(shader.uniform_count, 3);
  EXPECT_STREQ(shader.uniforms[0], "center");
  EXPECT_STREQ(shader.uniforms[1], "radius_2");
  EXPECT_STREQ(shader.uniforms[2], "color");
  EXPECT_TRUE(glsl_es_has_uniform(&shader, "radius_2"));
  // "radius" is a prefix of the declared "radius_2", so the lookup has to compare whole names.
  EXPECT_FALSE(glsl_es_has_uniform(&shader, "radius"));
  EXPECT_EQ(shader.attribute_count, 0);
  glsl_es_free(&shader);
}

TEST(GlslEs, VertexShaderInputsBecomeAttributesAndThePerVertexBlockGoes) {
  // The last argument picks the stage: with 0 an input turns into an attribute, with 1 into a
  // varying.
  glsl_es_shader shader = glsl_es_from_desktop(read(GAME_DIR "/data/transform.vsh").c_str(), 0);
  ASSERT_NE(shader.text, nullptr) << shader.bad_line;
  std::string text = shader.text;
  EXPECT_NE(text.find("\nattribute vec3 position;\nvarying vec2 world;\n"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("gl_PerVertex"), std::string::npos) << text;
  // The semicolon singles out the block's member declaration; the assignment to gl_Position must
  // survive, as the next check shows.
  EXPECT_EQ(text.find("vec4 gl_Position;"), std::string::npos) << text;
  EXPECT_NE(text.find("\n    gl_Position = vec4("), std::string::npos) << text;
  ASSERT_EQ(shader.attribute_count, 1);
  EXPECT_STREQ(shader.attributes[0], "position");
  EXPECT_EQ(shader.attribute_locations[0], 0);
  ASSERT_EQ(shader.uniform_count, 2);
  EXPECT_STREQ(shader.uniforms[1], "height");
  glsl_es_free(&shader);
}

TEST(GlslEs, DeclarationsWithoutLayoutAndCarriageReturns) {
  glsl_es_shader shader =
      glsl_es_from_desktop("in vec2 uv;\r\nout vec4 colour;\r\nuniform sampler2D image;\r\n", 1);
  ASSERT_NE(shader.text, nullptr) << shader.bad_line;
  // Comparing the whole text also shows that the carriage returns are dropped and the header is
  // added to a source with no version line.
  EXPECT_STREQ(shader.text,
               "#version 100\nprecision highp float;\nvarying vec2 uv;\n#define colour "
               "gl_FragColor\nuniform sampler2D image;\n");
  glsl_es_free(&shader);
}

// A declaration this rewrite cannot read is refused with its line, not passed on.
TEST(GlslEs, UnknownDeclarationFormsAreRefused) {
  for (const char* bad : {"layout(std140) uniform Block { vec4 a; };", "in vec2 a, b;",
                          "flat in int id;", "uniform vec4 colours[4];"}) {
    glsl_es_shader shader = glsl_es_from_desktop(bad, 1);
    EXPECT_EQ(shader.text, nullptr) << bad;
    // Each source is a single line without a newline, so the reported line equals the whole input.
    EXPECT_STREQ(shader.bad_line, bad);
  }
}

}  // namespace
