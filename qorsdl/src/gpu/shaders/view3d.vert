#version 450
// The 3D view's vertex stage: a position transformed by the view's matrix,
// colour and texture coordinate passed on.
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec4 a_colour;
layout(location = 2) in vec2 a_uv;
layout(location = 0) out vec4 v_colour;
layout(location = 1) out vec2 v_uv;
layout(set = 1, binding = 0) uniform Transform {
    mat4 u_matrix;
};
void main() {
    v_colour = a_colour;
    v_uv = a_uv;
    gl_Position = u_matrix * vec4(a_position, 1.0);
}
