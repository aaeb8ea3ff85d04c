#version 450
// One light's share of the light map: the vertex alpha carries peak / 64.
layout(location = 0) in vec4 v_colour;
layout(location = 1) in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
layout(set = 2, binding = 0) uniform sampler2D u_texture;
void main() {
    vec2 p = v_uv * 2.0 - 1.0;
    float a = v_colour.a * 64.0 / (1.0 + 0.967804 * dot(p, p));
    float k = max(a - 4.0, 0.0) / 32.0;
    vec3 t = texture(u_texture, clamp(v_uv, 0.0, 1.0)).rgb;
    o_colour = vec4(v_colour.rgb * t * k, 1.0);
}
