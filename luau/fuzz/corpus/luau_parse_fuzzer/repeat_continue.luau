repeat
  local a = 1
  if a then continue end
until a
