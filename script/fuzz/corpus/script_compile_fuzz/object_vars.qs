//@raw_object_vars
int object.hp; int object.list[4]; void MapEntry() { object.hp = object.list[2]; }