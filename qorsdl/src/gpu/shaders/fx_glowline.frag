#version 450
// A row of glow diamonds along the quad's length; the vertex colour's red
// and green carry the direction (0..1 for -1..1), its alpha the strength;
// u_color tints the glow.
layout(location = 0) in vec4 v_colour;
layout(location = 1) in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
layout(set = 2, binding = 0) uniform sampler2D u_texture;
layout(set = 3, binding = 0) uniform Params {
    vec4 u_color;
};
void main() {
    vec2 direction = v_colour.rg * 2.0 - 1.0;
    if (dot(direction, direction) < 1e-6)
        direction = vec2(1.0, 0.0);
    direction = normalize(direction);
    vec2 p = v_uv * 2.0 - 1.0;
    float along = dot(p, direction) * 4.0;
    float across = dot(p, vec2(-direction.y, direction.x));
    float cell = fract(along * 0.5 + 0.5) * 2.0 - 1.0;
    float diamond = max(0.0, 1.0 - abs(cell) - abs(across) * 2.0);
    vec4 t = texture(u_texture, clamp(v_uv, 0.0, 1.0));
    o_colour = vec4(t.rgb * u_color.rgb, t.a * u_color.a * diamond * v_colour.a);
}
