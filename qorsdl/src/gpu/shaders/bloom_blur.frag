#version 450
// One direction of a 9-tap Gaussian blur; u_params.xy is one step in texture coordinates.
layout(location = 0) in vec4 v_colour;
layout(location = 1) in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
layout(set = 2, binding = 0) uniform sampler2D u_texture;
layout(set = 3, binding = 0) uniform Blur {
    vec4 u_params;
};
void main() {
    const float w[5] = float[](0.227027, 0.1945946, 0.1216216, 0.0540541, 0.0162162);
    vec4 sum = texture(u_texture, v_uv) * w[0];
    for (int i = 1; i < 5; ++i) {
        sum += texture(u_texture, v_uv + u_params.xy * float(i)) * w[i];
        sum += texture(u_texture, v_uv - u_params.xy * float(i)) * w[i];
    }
    o_colour = sum * v_colour;
}
