-- The programs of bench_script_vm on Lua. bench_script_vm loads this file through the Lua C API and
-- runs the functions it returns beside ours; run by lua5.4 itself, it times them alone (best of
-- several runs, CPU time).
local function best(runs, f)
  local fastest = math.huge
  local result
  for _ = 1, runs do
    local start = os.clock()
    result = f()
    local spent = os.clock() - start
    if spent < fastest then fastest = spent end
  end
  return fastest, result
end

local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end

local function loop()
  local s = 0
  for i = 0, 9999999 do s = s + i % 7 end
  return s
end

-- File-level state of an object script lives in globals here, as it lives in instance
-- variables there.
function fileLoop()
  s = 0
  for i = 0, 9999999 do s = s + i % 7 end
  return s
end

function fileArray()
  a = {}
  s = 0
  for _ = 1, 100 do
    for i = 1, 10000 do a[i] = i - 1 end
    for i = 1, 10000 do s = s + a[i] end
  end
  return s
end

local function array()
  local a = {}
  local n = 1000000
  for i = 1, n do a[i] = i - 1 end
  local s = 0
  for i = 1, n do s = s + a[i] end
  return s
end

-- The same into a table of n elements that the caller made, as our host passes its buffer.
local function arrayInto(a, n)
  for i = 1, n do a[i] = i - 1 end
  local s = 0
  for i = 1, n do s = s + a[i] end
  return s
end

local function h(a, b) return a + b end
local function hb(a, b) if a then return b + 1 end return b end
local function hv(v, b) return b + v.x + v.y + v.z end
local function handlers()
  local s = 0
  for i = 0, 999 do s = h(i, s) end
  return s
end

-- a = a + b * 0.5; d = a * b, with a new table per vector result
local function vectors()
  local a = {x = 1, y = 2, z = 3}
  local b = {x = 0.5, y = 0.25, z = 0.125}
  local d = 0.0
  for _ = 1, 1000000 do
    local s = {x = b.x * 0.5, y = b.y * 0.5, z = b.z * 0.5}
    a = {x = a.x + s.x, y = a.y + s.y, z = a.z + s.z}
    d = a.x * b.x + a.y * b.y + a.z * b.z
  end
  return d
end

-- The loop shapes of bench_script_vm, as the same programs.
local function shapeForCompound()
  local n = 0
  for _ = 0, 999999 do n = n + 2 end
  return n
end

local function shapeForPlus()
  local n = 0
  for _ = 0, 999999 do n = n + 2 end
  return n
end

local function shapeWhileTwo()
  local n, i = 0, 0
  while i < 1000000 do n = n + 3; i = i + 1 end
  return n
end

local function shapeNested2D()
  local a = {}
  for i = 1, 50 do
    local row = {}
    for j = 1, 50 do row[j] = (i - 1) + (j - 1) end
    a[i] = row
  end
  local s = 0
  for _ = 1, 400 do
    for i = 1, 50 do
      for j = 1, 50 do s = s + a[i][j] end
    end
  end
  return s
end

local function add(a, b) return a + b end
local function shapeCallInLoop()
  local s = 0
  for _ = 0, 999999 do s = add(s, 1) end
  return s
end

function shapeFileDouble()
  d = 0.0
  for _ = 0, 999999 do d = d + 0.5 end
  return math.tointeger(d)
end

function shapeFileVector()
  v = {x = 0, y = 0, z = 0}
  w = {x = 1, y = 2, z = 3}
  for _ = 0, 999999 do v = {x = v.x + w.x, y = v.y + w.y, z = v.z + w.z} end
  return v.z
end

local function shapeDoubleMix()
  local d, v = 0.0, 0.0
  for i = 0, 999999 do
    v = v * 0.5 + (3.0 - d) * 0.25 + i % 3 * 0.125
    d = d + v / 8.0 - 0.01
  end
  return math.floor(d * 1000)
end

local function shapeSwitch()
  local s = 0
  for i = 0, 999999 do
    local k = i % 5
    if k == 0 then s = s + 3
    elseif k == 1 then s = s - 1
    elseif k == 2 then s = s + 7
    elseif k == 3 then s = s * 1
    else s = s + 1 end
  end
  return s
end

local function shapeWhileAnd()
  local n = 0
  for _ = 0, 999 do
    local i = 0
    while i < 1000 and n >= 0 do
      n = n + 1
      i = i + 1
    end
  end
  return n
end

-- the struct is a file-level record of three fields
p = {x = 0.0, y = 0.0, n = 0}
local function shapeStructMembers()
  p = {x = 0.0, y = 0.0, n = 0}
  for _ = 0, 999999 do
    p.x = p.x + 0.5
    p.y = p.x * 2 - p.y
    p.n = p.n + 1
  end
  return p.n
end

local function inc(v) return v + 1 end
local function dec(v) return v - 1 end
local function shapeFunctionPointers()
  local p, q = inc, dec
  local s = 0
  for i = 0, 999999 do
    s = p(s)
    if i % 4 == 3 then s = q(s) end
  end
  return s
end

-- the struct is a file-level record of three arrays
b = {}
local function shapeStructArrays()
  b = {x = {}, v = {}, n = {}}
  for i = 1, 100 do b.x[i] = 0.0; b.v[i] = (i - 1) * 0.01; b.n[i] = 0 end
  for _ = 0, 9999 do
    for i = 1, 100 do
      b.x[i] = b.x[i] + b.v[i]
      b.n[i] = b.n[i] + 1
    end
  end
  return math.floor(b.n[8] * 100 + b.x[51])
end

local function shapeStringBuild()
  local n = 0
  for i = 0, 99999 do n = n + #string.format("%d", i) end
  return n
end

local programs = {
  fib = function() return fib(27) end, loop = loop, fileLoop = fileLoop, array = array,
  arrayInto = arrayInto, fileArray = fileArray, h = h, hb = hb, hv = hv, handlers = handlers, vectors = vectors,
  shapeForCompound = shapeForCompound, shapeForPlus = shapeForPlus, shapeWhileTwo = shapeWhileTwo,
  shapeNested2D = shapeNested2D, shapeCallInLoop = shapeCallInLoop, shapeFileDouble = shapeFileDouble,
  shapeFileVector = shapeFileVector, shapeStringBuild = shapeStringBuild,
  shapeDoubleMix = shapeDoubleMix, shapeSwitch = shapeSwitch, shapeWhileAnd = shapeWhileAnd,
  shapeStructMembers = shapeStructMembers, shapeFunctionPointers = shapeFunctionPointers,
  shapeStructArrays = shapeStructArrays,
}
if not arg then
  return programs
end

local report = {
  {"BM_Vec3dLoop1M", 5, vectors, 1e3, "ms"},
  {"BM_Fib27", 5, function() return fib(27) end, 1e3, "ms"},
  {"BM_IntegerLoop10M", 5, loop, 1e3, "ms"},
  {"BM_FileLevelLoop10M", 5, fileLoop, 1e3, "ms"},
  {"BM_ArrayFillSum1M", 5, array, 1e3, "ms"},
  {"BM_FileLevelArray100x10K", 5, fileArray, 1e3, "ms"},
  {"BM_HandlerCalls1000", 200, handlers, 1e6, "us"},
}
for _, entry in ipairs(report) do
  local spent, result = best(entry[2], entry[3])
  print(string.format("lua5.4 %-22s %10.3f %s  (result %s)", entry[1], spent * entry[4], entry[5], tostring(result)))
end
