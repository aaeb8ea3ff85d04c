#version 450
// The bright pass of bloom: what lies above 0.78 in its brightest channel.
layout(location = 0) in vec4 v_colour;
layout(location = 1) in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
layout(set = 2, binding = 0) uniform sampler2D u_texture;
void main() {
    vec4 c = texture(u_texture, v_uv) * v_colour;
    float k = clamp((max(c.r, max(c.g, c.b)) - 0.78) * (1.0 / 0.22), 0.0, 1.0);
    o_colour = vec4(c.rgb * k * c.a, 1.0);
}
