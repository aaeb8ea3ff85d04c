#version 450
// The 3D view's textured surfaces: texture times vertex colour, texels
// below u_params.x alpha discarded (alpha test for the depth pass).
layout(location = 0) in vec4 v_colour;
layout(location = 1) in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
layout(set = 2, binding = 0) uniform sampler2D u_texture;
layout(set = 3, binding = 0) uniform Params {
    vec4 u_params;
};
void main() {
    vec4 c = texture(u_texture, v_uv) * v_colour;
    if (c.a < u_params.x)
        discard;
    o_colour = c;
}
