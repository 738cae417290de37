// Maps world coordinates to the screen: the visible world spans
// (0, 0)..(width, height) with y growing upwards, like the mouse input.
#version 410 core

uniform float width;
uniform float height;

layout(location = 0) in vec3 position;
layout(location = 0) out vec2 world;

out gl_PerVertex {
    vec4 gl_Position;
};

void main() {
    world = position.xy;
    gl_Position = vec4(position.x / width * 2.0 - 1.0, position.y / height * 2.0 - 1.0, 0.0, 1.0);
}
