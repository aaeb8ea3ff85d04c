#version 450
// The 3D view's recoloured pictures: the texel under the coordinate, its
// colour class read from the class plane and the class's colour applied as
// the 2D material draw does, times the vertex colour; texels below the alpha
// cut are discarded (so they write no depth).
layout(location = 0) in vec4 v_colour;
layout(location = 1) in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
layout(set = 2, binding = 0) uniform sampler2D u_texture;
layout(set = 2, binding = 1) uniform sampler2D u_classes;
layout(set = 3, binding = 0) uniform Params {
    vec4 u_colours[7]; // red, green, blue as 0..255
    vec4 u_size;       // 0, picture width, height, alpha cut
    vec4 u_place;      // picture left, top in the texture; texture width, height
    vec4 u_plane;      // the classes' left, top
};
void main() {
    vec2 p = v_uv * u_place.zw - u_place.xy;
    ivec2 size = ivec2(u_size.yz);
    ivec2 t = clamp(ivec2(floor(p)), ivec2(0), max(size - 1, ivec2(0)));
    vec4 c = texelFetch(u_texture, t + ivec2(u_place.xy), 0);
    float k = roundEven(255.0 * texelFetch(u_classes, t + ivec2(u_plane.xy), 0).r);
    if (k > 0.5) {
        int slot = min(int(k) - 1, 6);
        c.rgb = floor(roundEven(c.rgb * 255.0) * u_colours[slot].rgb / 256.0) / 255.0;
    }
    c *= v_colour;
    if (c.a < u_size.w)
        discard;
    o_colour = c;
}
