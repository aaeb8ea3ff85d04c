#version 450
// Texture times vertex colour, faded out by an anti-aliased disc filling the quad.
layout(location = 0) in vec4 v_colour;
layout(location = 1) in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
layout(set = 2, binding = 0) uniform sampler2D u_texture;
void main() {
    vec2 p = v_uv * 2.0 - 1.0;
    float r = length(p);
    float coverage = clamp((1.0 - r) / max(fwidth(r), 0.0001) + 0.5, 0.0, 1.0);
    vec4 c = texture(u_texture, clamp(v_uv, 0.0, 1.0)) * v_colour;
    o_colour = vec4(c.rgb, c.a * coverage);
}
