#version 450
// Recoloured sprites: each texel's colour class picks one of seven colours,
// which multiplies the texel in 8-bit fixed point. Without SPLIT the class
// plane lies u_params.y pixels right of the colour plane in the same
// texture; with SPLIT it comes from a second texture at u_labels.xy.
layout(location = 0) in vec4 v_colour;
layout(location = 1) in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
layout(set = 2, binding = 0) uniform sampler2D u_texture;
#ifdef SPLIT
layout(set = 2, binding = 1) uniform sampler2D u_labels_texture;
#endif
layout(set = 3, binding = 0) uniform Materials {
    vec4 u_colour[7];
    vec4 u_params; // filtered, width, height, tint kind
    vec4 u_place;  // corner x, corner y, texture width, texture height
#ifdef SPLIT
    vec4 u_labels; // class plane x, y
#endif
};

vec4 recoloured(ivec2 texel) {
    ivec2 size = ivec2(u_params.yz);
    texel = clamp(texel, ivec2(0), max(size - 1, ivec2(0)));
    ivec2 at = ivec2(u_place.xy) + texel;
    vec4 c = texelFetch(u_texture, at, 0);
#ifdef SPLIT
    float label = texelFetch(u_labels_texture, ivec2(u_labels.xy) + texel, 0).r;
#else
    float label = texelFetch(u_texture, at + ivec2(size.x, 0), 0).r;
#endif
    int l = int(floor(label * 255.0 + 0.5));
    if (l == 0)
        return c;
    vec3 k = u_colour[min(l, 7) - 1].rgb;
    vec3 c8 = floor(c.rgb * 255.0 + 0.5);
    return vec4(floor(c8 * k / 256.0) / 255.0, c.a);
}

void main() {
    vec2 p = v_uv * u_place.zw - u_place.xy;
    vec4 c;
    if (u_params.x < 0.5) {
        c = recoloured(ivec2(floor(p)));
    } else {
        vec2 q = p - 0.5;
        ivec2 b = ivec2(floor(q));
        vec2 f = floor(fract(q) * 256.0) / 256.0;
        vec4 top = mix(recoloured(b), recoloured(b + ivec2(1, 0)), f.x);
        vec4 low = mix(recoloured(b + ivec2(0, 1)), recoloured(b + ivec2(1, 1)), f.x);
        c = mix(top, low, f.y);
    }
    c *= v_colour;
    if (u_params.w > 0.5) {
        float luma = dot(c.rgb, vec3(0.299, 0.587, 0.114));
        if (u_params.w < 1.5)
            c.rgb = clamp(vec3(0.8, 0.87, 1.0) * luma * 1.12, 0.0, 1.0);
        else
            c.rgb = clamp(vec3(0.74, 0.76, 0.86) * luma * 0.78, 0.0, 1.0);
    }
    o_colour = c;
}
