#version 450
// The render-state layer's vertex stage: positions arrive in normalised
// device coordinates, colour and texture coordinate pass through.
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec4 a_colour;
layout(location = 2) in vec2 a_uv;
layout(location = 0) out vec4 v_colour;
layout(location = 1) out vec2 v_uv;
void main() {
    v_colour = a_colour;
    v_uv = a_uv;
    gl_Position = vec4(a_position, 0.0, 1.0);
}
