#version 450
// Gamma correction of the finished frame: rgb raised to u_params.x.
layout(location = 0) in vec4 v_colour;
layout(location = 1) in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
layout(set = 2, binding = 0) uniform sampler2D u_texture;
layout(set = 3, binding = 0) uniform Gamma {
    vec4 u_params;
};
void main() {
    vec3 c = clamp(texture(u_texture, v_uv).rgb, 0.0, 1.0);
    o_colour = vec4(pow(c, vec3(u_params.x)), 1.0);
}
