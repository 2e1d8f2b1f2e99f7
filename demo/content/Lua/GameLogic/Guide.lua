-- The first-run guide: the mask darkens the screen and the player goes
-- through four steps.
--   1. hard: the lobby's first button (the coin toss) is lifted above the
--      mask; only it takes touches, and pressing it plays the first round;
--   2. weak: the dice button is shown the same way, but a tap anywhere
--      else ends the step;
--   3. scene: the mask's hole is cut over the coin on the 3D table; a tap
--      inside the hole reaches the table and counts, a tap elsewhere shows
--      the step again;
--   4. drag: the bet chip is to be dragged onto the table; the finger shows
--      the way.
-- It is shown once: the "GuideDone" setting remembers it was finished.
-- The host calls OnRequestGuide when a guided object has settled on screen,
-- OnTriggerGuide when the player used it, OnCheckTriggerGuide after a tap
-- during a scene step and OnEndWeakGuide when a weak step was tapped away.
local Stage = require("GameLogic.Stage")

local Guide = { index = 0, active = false }

local function say(text)
  print("[demo] " .. text)
end

local Steps = {
  { name = "hard", target = "MainPanel/Coin/Play", kind = "UIGuideObject", tip = "点这里，开始第一局抛硬币" },
  { name = "weak", target = "MainPanel/Dice/Play", kind = "UIGuideObject", weak = true,
    tip = "这里是掷骰子；点别处继续" },
  { name = "scene", target = "Table3D/Table/Coin", kind = "SceneGuideObject", weak = true, quiet = "MainPanel",
    tip = "点一下桌上的硬币" },
  { name = "drag", target = "GamePanel/Chip", kind = "AttackGuideObject", tip = "把筹码拖到桌上" },
}

local function tip(text)
  local label = Guide.panel:Find("Mask/Tip"):GetComponent("Text")
  label.text = text
end

-- The finger over what the step points at (its world position).
local function pointAt(mask)
  local finger = Guide.panel:Find("Mask/Finger")
  -- Just below and right of the target, above a lifted element.
  local at = mask:GetFingerPosition()
  finger.transform.position = { x = at.x + 30, y = at.y - 20, z = at.z }
  finger.transform:SetAsLastSibling()
  if Guide.hint then Guide.hint:Kill(false) end
  Guide.hint = g_GlideManager:DoScale(finger, { x = 1.4, y = 1.4, z = 1 }, { x = 1, y = 1, z = 1 }, 0.6):SetLoops(-1)
end

local function finish()
  Guide.active = false
  GuideObject.EnableGuide = false
  if Guide.hint then Guide.hint:Kill(false) end
  Guide.mask:ResetMask()
  Guide.panel:SetActive(false)
  g_SystemSettings:Set("GuideDone", true)
  g_SystemSettings:Flush()
  say("guide done")
  if Guide.done then Guide.done() end
end

-- A step on the table quiets the panel over it: the panel keeps showing
-- but takes no touches, so a tap in the hole reaches the table.
local function quiet(step, on)
  local panel = step and step.quiet and GameObject.Find(step.quiet)
  local raycaster = panel and panel:GetComponent("GraphicRaycaster")
  if raycaster then raycaster.enabled = not on end
end

-- Arms step i: puts its guide object on the target; the host asks for the
-- guide (OnRequestGuide) once the target has settled.
local function arm(i)
  quiet(Steps[Guide.index], false)
  Guide.index = i
  local step = Steps[i]
  if not step then return finish() end
  local target = GameObject.Find(step.target)
  if not target then
    LuaHost.LogError("[demo] guide step " .. step.name .. ": no " .. step.target)
    return arm(i + 1)
  end
  local obj = target:GetComponent(step.kind) or target:AddComponent(step.kind)
  obj.delayTime = 0.3
  if step.kind == "SceneGuideObject" then
    obj.size = { x = 160, y = 120 }
    obj.offset = { x = 0, y = 1, z = 0 }
  elseif step.kind == "AttackGuideObject" then
    obj.triggerType = GuideTriggerType.Drag
    obj.guideType = GuideType.UI
  end
  obj:Reset()
  step.object = obj
  quiet(step, true)
  tip(step.tip)
  say("guide step " .. step.name)
end

-- Starts the guide unless it was finished before; done runs after it (at
-- once when it is not shown).
function Guide.Start(done)
  if g_SystemSettings:Get("GuideDone", false) == true then
    if done then done() end
    return
  end
  Guide.done = done
  Stage.Prepare()
  Guide.panel = g_ResourcesManager:GetGameObject(nil, "2D/Gui/GuidePanel.prefab", false)
  if not Guide.panel then
    LuaHost.LogError("[demo] the guide panel is missing")
    if done then done() end
    return
  end
  Guide.mask = Guide.panel:Find("Mask"):GetComponent("GuideMask")
  Guide.active = true
  GuideObject.EnableGuide = true
  say("screen guide")
  arm(1)
end

local function current(obj)
  local step = Guide.active and Steps[Guide.index]
  if step and step.object == obj then return step end
  return nil
end

function Guide.OnRequest(obj)
  local step = current(obj)
  if not step then return end
  local mask = Guide.mask
  mask:ResetMask()
  mask.mIsHardGuide = step.kind ~= "SceneGuideObject"
  mask.mIsWeakGuide = step.weak == true
  mask.guideObject = obj
  if step.kind == "AttackGuideObject" then
    -- The finger walks the drag: from the chip toward the table.
    local finger = Guide.panel:Find("Mask/Finger")
    local from = obj:GetFingerPos()
    if Guide.hint then Guide.hint:Kill(false) end
    Guide.hint = g_GlideManager:DoAnchorMove(finger, from, { x = from.x - 300, y = from.y }, 1.2, true)
    Stage.OnChipDropped(function() obj:OnTriggerGuide() end)
  else
    pointAt(mask)
  end
  if step.kind == "SceneGuideObject" then
    local p = mask:GetFingerPosition()
    say(string.format("guide step scene hole at (%d, %d)", math.floor(p.x + 0.5), math.floor(p.y + 0.5)))
  end
end

function Guide.OnTrigger(obj)
  local step = current(obj)
  if not step then return end
  say("guide step " .. step.name .. " done")
  Guide.mask:ResetMask()
  arm(Guide.index + 1)
end

-- A tap during the scene step: it reached the table through the hole
-- (a tap outside the hole has ended the weak step already).
function Guide.OnCheck(obj)
  local step = current(obj)
  if step and Guide.mask.guideObject == obj then obj:OnTriggerGuide() end
end

function Guide.OnEndWeak()
  local step = Guide.active and Steps[Guide.index]
  if not step then return end
  if step.name == "scene" then
    -- Missed the coin: the step shows again.
    say("guide step scene missed")
    return arm(Guide.index)
  end
  say("guide step " .. step.name .. " skipped")
  arm(Guide.index + 1)
end

function OnRequestGuide(obj) Guide.OnRequest(obj) end
function OnTriggerGuide(obj) Guide.OnTrigger(obj) end
function OnCheckTriggerGuide(obj) Guide.OnCheck(obj) end
function OnEndWeakGuide() Guide.OnEndWeak() end

return Guide
