-- The 3D table behind the main panel: a ground and a few things on a table,
-- seen through the scene's camera rig, which a drag pans, a pinch zooms and
-- a twist turns. The rig becomes the scene's camera control, so the touch
-- dispatcher hands it the gestures (before the scene itself). The things of
-- the game being played move with its round (the coin flips, the dice
-- roll, the cup spins) and carry the selection outline: they are put on the
-- layer only the outline camera sees.
--
-- The table view (the game panel's Table button) clears the lobby off the
-- table: its games, bar, tabs and pages make way, the game panel's table
-- bar plays the rounds, and the played things are watched landing on the
-- table before the result dialog opens. The button brings the lobby back
-- as it was.
local Media = require("GameLogic.Media")

-- viewing: in the table view; onPlay(kind): plays a round (Game.lua sets it).
local Table = { tweens = {}, selected = {}, viewing = false, onPlay = nil }

-- What the table view hides of the lobby (objects of the main panel).
local LOBBY = { "Coin", "Dice", "Finger", "GamesBar", "Tabs", "Pages" }
-- How long the table view shows the landed things before the dialog.
local WATCH = 1.2
-- How far the table view's camera stands from the table.
local CLOSE = 40

-- Per game: the things on the table that belong to it.
local Things = { coin = { "Coin" }, dice = { "Die1", "Die2" }, finger = { "Cup" } }

function Table.Show()
  local root = g_ResourcesManager:GetGameObject(nil, "Common/Scene/Table3D.prefab", false)
  if not root then
    LuaHost.LogError("[demo] the 3D table is missing")
    return nil
  end
  Table.root = root
  local rig = root:Find("Rig")
  local control = rig and rig:GetComponent("CameraControl")
  local scene = ScenesManager.Instance.CurrentScene
  if not control or not scene then
    LuaHost.LogError("[demo] the 3D table has no camera rig")
    return root
  end
  scene.SceneCameraControl = control
  Table.control = control
  -- The scene's once-a-second call ("UpdatePerSecond" to SceneLuaBridgeCall).
  scene:GetSceneLuaBridge().EnabledUpdatePerSecond = true
  Table.rest = {}
  for _, names in pairs(Things) do
    for _, name in ipairs(names) do
      local thing = root:Find("Table/" .. name)
      Table.rest[name] = { angles = thing.transform.localEulerAngles, position = thing.transform.localPosition }
    end
  end
  print("[demo] 3D table shown")
  return root
end

local function thing(name)
  return Table.root and Table.root:Find("Table/" .. name)
end

local function stop()
  for _, tween in ipairs(Table.tweens) do
    if tween:IsActive() then tween:Kill(false) end
  end
  Table.tweens = {}
end

local function keep(tween)
  Table.tweens[#Table.tweens + 1] = tween
  return tween
end

-- The outline goes on the things of kind (none: on nothing).
function Table.Select(kind)
  for _, obj in ipairs(Table.selected) do obj.layer = LayerManager.Default end
  Table.selected = {}
  for _, name in ipairs(kind and Things[kind] or {}) do
    local obj = thing(name)
    if obj then
      obj.layer = LayerManager.Selected
      Table.selected[#Table.selected + 1] = obj
    end
  end
end

-- Turns the table a quarter, as a twist of two fingers would (for players
-- with a mouse): the camera control gets the same report a twist gives.
function Table.Turn(degrees)
  if not Table.control then return end
  local twist = Gesture.New()
  twist.touchCount = 2
  twist.twistAngle = degrees
  Table.control:On_Twist(twist)
  print(string.format("[demo] table turned %d degrees", degrees))
end

-- What the edge indicator follows: the outlined thing, else the coin.
function Table.Target()
  return Table.selected[1] or thing("Coin")
end

-- The camera leans in and back when a round starts (a clip of the shared
-- animations on the rig's camera); a round started while it still leans
-- starts it over.
-- Answers the clip's length (0 without it).
local function push()
  local anim = Table.control:AddAnimation("CameraPush.anim", "push")
  local state = anim and anim:GetState("push")
  if not state then return 0 end
  state.wrapMode = WrapMode.Once
  state.time = 0
  Table.control:PlayAnimation("push")
  return state.clip and state.clip.length or 0
end

-- The table view on or off; panel is the game panel (its table bar and
-- Table button).
function Table.View(on, panel)
  local lobby = GameObject.Find("MainPanel")
  if on == Table.viewing or not lobby or not panel then return end
  Table.viewing = on
  if Table.control then
    -- The camera comes closer to the table, and goes back after.
    if on then Table.farther = Table.control.Distance end
    Table.control.Distance = on and CLOSE or (Table.farther or Table.control.Distance)
  end
  if on then
    -- What was shown, to show again (the lobby's current page).
    Table.hidden = {}
    for _, name in ipairs(LOBBY) do
      local obj = lobby:Find(name)
      if obj and obj.activeSelf then
        obj:SetActive(false)
        Table.hidden[#Table.hidden + 1] = obj
      end
    end
  else
    for _, obj in ipairs(Table.hidden or {}) do obj:SetActive(true) end
    Table.hidden = nil
  end
  panel:Find("TableBar"):SetActive(on)
  panel:Find("View/Text"):GetComponent("Text").text = on and "大厅" or "桌面"
  print("[demo] table view " .. (on and "on" or "off"))
end

-- Hooks the game panel's Table button and the table bar's games.
function Table.Hook(bridge, panel)
  bridge:GetMainComponent("View"):AddClick(function()
    Media.Click()
    Table.View(not Table.viewing, panel)
  end)
  for _, kind in ipairs({ "coin", "dice", "finger" }) do
    local card = kind:sub(1, 1):upper() .. kind:sub(2)
    bridge:GetMainComponent("TableBar/" .. card):AddClick(function()
      Media.Click()
      if Table.onPlay then Table.onPlay(kind) end
    end)
  end
end

-- The round of kind starts: its things are outlined and move until Land.
-- Answers how long the camera leans (the least time the round spins).
function Table.Spin(kind)
  if not Table.root then return 0 end
  stop()
  Table.Select(kind)
  Table.control:SetOutLineShader(0)
  local lean = push()
  for _, name in ipairs(Things[kind]) do
    local obj = thing(name)
    local rest = Table.rest[name]
    obj.transform.localPosition = rest.position
    if kind == "coin" then
      keep(g_GlideManager:DORotate(obj, { x = rest.angles.x + 360, y = rest.angles.y, z = rest.angles.z }, 0.25,
        RotateMode.FastBeyond360)):SetLoops(-1):SetEase(Ease.Linear)
    elseif kind == "dice" then
      keep(g_GlideManager:DORotate(obj, { x = rest.angles.x + 360, y = rest.angles.y + 360, z = rest.angles.z }, 0.4,
        RotateMode.FastBeyond360)):SetLoops(-1):SetEase(Ease.Linear)
    else
      keep(g_GlideManager:DORotate(obj, { x = rest.angles.x, y = rest.angles.y + 360, z = rest.angles.z }, 0.5,
        RotateMode.FastBeyond360)):SetLoops(-1):SetEase(Ease.Linear)
    end
  end
  return lean
end

-- The round is settled: the things come to rest where they started, the
-- coin with its landed face up (turned over for tails); a lost round's
-- outline turns red. Answers how long the result dialog should wait (in
-- the table view, for the things to be seen at rest).
function Table.Land(kind, r)
  if not Table.root then return 0 end
  stop()
  local red = r.result == "lose"
  Table.control:SetOutLineShader(red and 1 or 0)
  for i, name in ipairs(Things[kind]) do
    local obj = thing(name)
    local rest = Table.rest[name]
    local flip = (kind == "coin" and r.outcome == 1) and 180 or 0
    local tween = keep(g_GlideManager:DORotate(obj, { x = rest.angles.x + flip, y = rest.angles.y, z = rest.angles.z },
      0.3, RotateMode.Fast)):SetEase(Ease.OutBounce)
    if i == 1 then
      tween:OnComplete(function()
        print(string.format("[demo] table at rest: %s %s, outline %s", kind, string.upper(r.result),
          red and "red" or "normal"))
      end)
    end
  end
  return Table.viewing and WATCH or 0
end

return Table
