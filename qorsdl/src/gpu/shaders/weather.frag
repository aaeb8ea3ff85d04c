#version 450
// The weather layer. u_params: x shape (0 streaks, 1 dots, 2 rings, 3 wind
// streaks, 4 screen layers), y clock in seconds, zw the two parameters (for
// the screen layers a wind direction). Texture coordinates run over each
// quad, or in world units / 256 for the screen layers.
layout(location = 0) in vec4 v_colour;
layout(location = 1) in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
layout(set = 2, binding = 0) uniform sampler2D u_texture;
layout(set = 3, binding = 0) uniform Params {
    vec4 u_params;
};
float hash(vec2 p) {
    return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453);
}
void main() {
    vec2 p = v_uv * 2.0 - 1.0;
    float shape = u_params.x;
    float a;
    if (shape < 0.5) {
        a = (1.0 - abs(p.x)) * (1.0 - abs(p.y)) * smoothstep(-1.0, 1.0, p.y);
    } else if (shape < 1.5) {
        a = clamp(1.0 - length(p), 0.0, 1.0);
    } else if (shape < 2.5) {
        float r = length(p);
        a = clamp(1.0 - abs(r - 0.8) * 8.0, 0.0, 1.0);
    } else if (shape < 3.5) {
        a = (1.0 - abs(p.y)) * (1.0 - p.x * p.x);
    } else {
        vec2 q = v_uv + u_params.zw * u_params.y;
        a = 0.5 * hash(floor(q * 64.0)) * (0.5 + 0.5 * sin(u_params.y + q.x * 6.2831853));
    }
    vec4 t = texture(u_texture, clamp(v_uv, 0.0, 1.0));
    o_colour = vec4(v_colour.rgb * t.rgb, v_colour.a * t.a * a);
}
