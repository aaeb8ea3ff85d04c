#version 450
// A ripple: the texture sampled through rings moving outwards.
// u_params: x time in seconds, y ring count, z strength (texture units).
layout(location = 0) in vec4 v_colour;
layout(location = 1) in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
layout(set = 2, binding = 0) uniform sampler2D u_texture;
layout(set = 3, binding = 0) uniform Params {
    vec4 u_params;
};
void main() {
    vec2 p = v_uv * 2.0 - 1.0;
    float r = length(p);
    float wave = sin((r * max(u_params.y, 1.0) - u_params.x) * 6.2831853);
    vec2 offset = r > 0.0 ? p / r * wave * u_params.z : vec2(0.0);
    float fade = clamp(1.0 - r, 0.0, 1.0);
    vec4 c = texture(u_texture, clamp(v_uv + offset, 0.0, 1.0)) * v_colour;
    o_colour = vec4(c.rgb, c.a * fade);
}
