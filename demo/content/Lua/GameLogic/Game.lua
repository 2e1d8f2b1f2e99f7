-- The demo's flow on the host's globals: the main panel with its three
-- games, a scripted session of rounds, and the events the host sends.
local MiniGames = require("GameLogic.MiniGames")

local Game = { coins = 100, round = 0, seconds = 0, version = require("GameLogic.Version") }

local function say(text)
  print("[demo] " .. text)
end

local function setText(path, text)
  if not Game.ui then return end
  local label = Game.ui:GetMainComponent(path)
  if label then label.text = text end
end

local function showStatus()
  setText("Status", string.format("金币 %d　第 %d 局　内容版本 %d　运行 %d 秒", Game.coins, Game.round,
    Game.version, Game.seconds))
end

-- One round of a game; `who` says whether a tap or the script played it.
function Game.Play(kind, who)
  Game.round = Game.round + 1
  local r, line, card, face
  if kind == "coin" then
    local guess = MiniGames.CoinFaces[math.random(2)]
    r = MiniGames.CoinToss(guess)
    card, face = "Coin", r.landed
    line = string.format("抛硬币：猜%s，落地%s", r.guess, r.landed)
    say(string.format("round %d coin toss (%s): guess %s, landed %s -> %s", Game.round, who, r.guess, r.landed, r.outcome))
  elseif kind == "dice" then
    r = MiniGames.Dice()
    card, face = "Dice", tostring(r.player)
    line = string.format("掷骰子：你 %d 点，庄家 %d 点", r.player, r.banker)
    say(string.format("round %d dice (%s): player %d, banker %d -> %s", Game.round, who, r.player, r.banker, r.outcome))
  else
    local hand = MiniGames.Hands[math.random(3)]
    r = MiniGames.FingerGuess(hand)
    card, face = "Finger", r.hand
    line = string.format("猜拳：你出%s，对方出%s", r.hand, r.other)
    say(string.format("round %d finger guessing (%s): %s against %s -> %s", Game.round, who, r.hand, r.other, r.outcome))
  end
  Game.coins = Game.coins + MiniGames.Prize[r.outcome]
  setText(card .. "/Face/Text", face)
  setText(card .. "/Result", line .. "　" .. MiniGames.Words[r.outcome])
  setText("Log", string.format("第 %d 局：%s，%s", Game.round, line, MiniGames.Words[r.outcome]))
  showStatus()
  return r
end

-- Main, during the preload: the globals are set, no scene is shown yet.
function Game.Start()
  math.randomseed(20241223)
  say(string.format("Main: content version %d, platform %s, first run %s", Game.version,
    g_SdkManager:getPlatform(), tostring(g_GameManager:IsAppFirstRun())))
end

-- The main scene has loaded: build the panel and start the session.
function Game.EnterMain()
  local panel = g_ResourcesManager:GetGameObject(nil, "2D/Gui/MainPanel.prefab", false)
  if not panel then
    LuaHost.LogError("[demo] the main panel is missing")
    return
  end
  Game.ui = UILuaBridge.Attach(panel)
  Game.ui.EnabledUpdatePerSecond = true
  for kind, card in pairs({ coin = "Coin", dice = "Dice", finger = "Finger" }) do
    local button = Game.ui:GetMainComponent(card .. "/Play")
    button:AddClick(function() Game.Play(kind, "tap") end)
  end
  showStatus()
  say("main panel shown")

  -- The scripted session: one round of each game, a second apart, through
  -- the scene bridge's delayed calls and a frame task.
  local bridge = g_SceneManager.CurrentScene:GetSceneLuaBridge()
  bridge:DelayCall(1.0, function() Game.Play("coin", "script") end, Game)
  StartCoroutine(function()
    WaitForSeconds(2.0)
    Game.Play("dice", "script")
    WaitForSeconds(1.0)
    Game.Play("finger", "script")
    say(string.format("session over: %d rounds, %d coins", Game.round, Game.coins))
  end)
end

function Game.OnPanelEvent(bridge, event, ...)
  if event == "UpdatePerSecond" then
    Game.seconds = Game.seconds + 1
    showStatus()
  elseif event == "close" then
    say("panel closed")
  end
end

return Game
