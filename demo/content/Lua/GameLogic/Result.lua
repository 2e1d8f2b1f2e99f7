-- The result dialog of a round (2D/Gui/ResultPanel.prefab): the outcome,
-- the player's coins on a bar, the session's share of wins on a ring, a
-- link to play the same game again. The 3D table blurs behind it while it
-- is open; a win adds sparks, the win sound and a notice in the lobby.
local Effects = require("GameLogic.Effects")
local Media = require("GameLogic.Media")
local MiniGames = require("GameLogic.MiniGames")

-- goal: the coins the bar counts toward.
local Result = { open = false, rounds = 0, wins = 0, goal = 2000 }

local function say(text)
  print("[demo] " .. text)
end

local function component(path, kind)
  local obj = Result.root and Result.root:Find("Dialog/" .. path)
  return obj and obj:GetComponent(kind)
end

local function make()
  if Result.root then return true end
  local panel = g_ResourcesManager:GetGameObject(nil, "2D/Gui/ResultPanel.prefab", false)
  if not panel then
    LuaHost.LogError("[demo] the result panel is missing")
    return false
  end
  -- The panel stays active (its bridge runs the delayed close, its sparks
  -- burn out and go back to their pool); closing hides the dialog.
  Result.root = panel
  Result.bridge = UILuaBridge.Attach(panel)
  Result.bridge:GetMainComponent("Dialog/Close"):AddClick(function()
    Media.Click()
    Result.Close()
  end)
  component("Title", "SuperText").onHrefClick:AddListener(function(link)
    say("link " .. link)
    if link == "again" and Result.again then
      local again = Result.again
      Result.Close()
      again(Result.kind)
    end
  end)
  return true
end

-- The halo that turns by the heading of a win: a frame animation of the
-- generated ring pictures (UIAtlas/Effects/Halo0..3.png); without them
-- (content built without make demo's pictures) there is none.
local function halo()
  local obj = Result.root:Find("Dialog/Halo")
  local effect = obj:GetComponent("UIEffect")
  if Result.frames == nil then
    Result.frames = {}
    for i = 0, 3 do
      local sprite = g_ResourcesManager:LoadSprite("Effects/Halo" .. i .. ".png")
      if not sprite then
        Result.frames = false
        break
      end
      Result.frames[#Result.frames + 1] = sprite
    end
    if Result.frames then
      effect.mSprites = Result.frames
      -- The halo as large as its pictures.
      local picture = Result.frames[1].texture
      obj.transform.sizeDelta = { x = picture.width, y = picture.height }
      effect.mComplete:AddListener(function() say("halo turned") end)
    end
  end
  if not Result.frames then return end
  obj:SetActive(true)
  effect:Reset()
end

-- The notice of a won round (the text Game.lua gives, else ours).
function Result.Notice(kind, r, info)
  if r.result ~= "win" then return end
  local who = (info.name and info.name ~= "") and info.name or "玩家"
  Effects.Notice(info.notice or string.format("%s 在%s中赢了 %d 金币", who, MiniGames.Kinds[kind].title, r.payout))
end

-- Opens the dialog for a settled round of kind (r: choice, outcome,
-- result, payout; info: coins, name, line, and again(kind) to replay).
function Result.Show(kind, r, info)
  if not make() then return end
  Result.rounds = Result.rounds + 1
  if r.result == "win" then Result.wins = Result.wins + 1 end
  Result.kind = kind
  Result.again = info.again
  local who = (info.name and info.name ~= "") and info.name or "玩家"
  local heading = (r.result == "win" and string.format("%s 赢了 %d 金币！", who, r.payout))
    or (r.result == "draw" and string.format("%s 打平，退回 %d 金币", who, r.payout))
    or string.format("%s 输了这一局", who)
  component("Message", "Text").text = heading
  component("Detail", "Text").text = string.format("%s　现有 %d 金币", info.line, info.coins)
  component("Bar", "ProgressBar").Value = math.min(1, math.max(0, info.coins / Result.goal))
  component("Ring", "CircleImage").fillPercent = Result.wins / Result.rounds
  -- A lost round's dialog is greyed, a draw's faded.
  local dialog = Result.root:Find("Dialog")
  dialog:GetComponent("UIColor").EffectType = (r.result == "lose" and 1) or (r.result == "draw" and 2) or 0
  dialog:SetActive(true)
  if not Result.open then
    Result.open = true
    Effects.BlurBehind(true)
  end
  say("screen result")
  if r.result == "win" then
    Media.Win()
    Effects.Sparks(Result.root:Find("Sparks"))
    halo()
    Result.Notice(kind, r, info)
  else
    Media.Lose()
  end
  -- The dialog closes by itself after a while, so a scripted session goes on.
  Result.bridge:DelayCall(2.5, function() Result.Close() end, Result)
end

function Result.Close()
  if not Result.open then return end
  Result.open = false
  Result.bridge:StopDelayCall(Result)
  Effects.BlurBehind(false)
  Result.root:Find("Dialog"):SetActive(false)
  say("result closed")
end

return Result
