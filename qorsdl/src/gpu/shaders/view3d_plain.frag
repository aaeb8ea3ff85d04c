#version 450
// The 3D view's untextured surfaces and glows: the vertex colour.
layout(location = 0) in vec4 v_colour;
layout(location = 1) in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
void main() {
    o_colour = v_colour;
}
