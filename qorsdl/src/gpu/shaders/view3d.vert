#version 450
// The 3D view's vertex stage on its depth pass: the clip position arrives
// made, colour and texture coordinate pass through.
layout(location = 0) in vec4 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_colour;
layout(location = 0) out vec4 v_colour;
layout(location = 1) out vec2 v_uv;
void main() {
    v_colour = a_colour;
    v_uv = a_uv;
    gl_Position = a_position;
}
