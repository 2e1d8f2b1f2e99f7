-- Frame tasks for the game scripts: coroutines whose waits are timers of
-- the host's frame timer core (run once a frame, before the frame loop's
-- Update listeners; its pass rule holds: a wait set during a pass is never
-- over in that pass).
--   StartCoroutine(fn, ...) -> co;  StopCoroutine(co)
--   inside one: WaitForSeconds(s) (game time), WaitForFrames(n), WaitUntil(fn)
-- An error inside a coroutine is logged with its traceback and ends it.
-- Built into the host, not part of any game's scripts.
local timers = __FrameTimers
__FrameTimers = nil
local GAME, FRAMES = timers.Game, timers.Frames
local running = {}  -- co -> its task

local step

-- Arms the wait a yield asked for; each wakes the task once.
local function arm(t, wait)
  if type(wait) == 'table' and wait.time then
    t.timer = timers.After(GAME, wait.time, function() t.timer = nil step(t) end)
  elseif type(wait) == 'table' and wait.cond then
    t.timer = timers.Every(FRAMES, 1, function()
      local ok, done = xpcall(wait.cond, debug.traceback)
      if ok and not done then return end
      timers.Kill(t.timer)
      t.timer = nil
      if ok then return step(t) end
      -- A failing condition ends its coroutine, as an error inside it does.
      LuaHost.ReportError("a coroutine's wait condition", tostring(done))
      t.dead = true
      running[t.co] = nil
    end)
  else
    local n = type(wait) == 'table' and wait.frames or 1
    t.timer = timers.After(FRAMES, math.max(n, 1), function() t.timer = nil step(t) end)
  end
end

step = function(t, ...)
  if t.dead then return end
  local ok, wait = coroutine.resume(t.co, ...)
  if not ok then
    LuaHost.ReportError("a coroutine", debug.traceback(t.co, tostring(wait)))
    t.dead = true
  elseif coroutine.status(t.co) == "dead" then
    t.dead = true
  elseif not t.dead then
    arm(t, wait)
  end
  if t.dead then running[t.co] = nil end
end

function StartCoroutine(fn, ...)
  local t = { co = coroutine.create(fn) }
  running[t.co] = t
  step(t, ...)
  return t.co
end

function StopCoroutine(co)
  local t = running[co]
  if not t then return end
  t.dead = true
  running[co] = nil
  if t.timer then timers.Kill(t.timer) t.timer = nil end
end

function WaitForSeconds(s) return coroutine.yield({ time = s or 0 }) end
function WaitForFrames(n) return coroutine.yield({ frames = n or 1 }) end
function WaitUntil(cond) return coroutine.yield({ cond = cond }) end

function __RunFrameTasks() timers.Run() end
