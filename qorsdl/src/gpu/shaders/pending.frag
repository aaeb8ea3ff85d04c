#version 450
// The tint of an image still waiting for its HD version, and of pending
// edits: u_params.x below 1.5 greyed blue, from 1.5 greyed dark with
// diagonal stripes 8 pixels apart.
layout(location = 0) in vec4 v_colour;
layout(location = 1) in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
layout(set = 2, binding = 0) uniform sampler2D u_texture;
layout(set = 3, binding = 0) uniform Pending {
    vec4 u_params;
};
void main() {
    vec4 c = texture(u_texture, v_uv) * v_colour;
    float luma = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    if (u_params.x < 1.5) {
        c.rgb = clamp(vec3(0.8, 0.87, 1.0) * luma * 1.12, 0.0, 1.0);
    } else {
        c.rgb = clamp(vec3(0.74, 0.76, 0.86) * luma * 0.78, 0.0, 1.0);
        if (fract((gl_FragCoord.x + gl_FragCoord.y) * 0.125) < 0.5)
            c.a *= 0.35;
    }
    o_colour = c;
}
