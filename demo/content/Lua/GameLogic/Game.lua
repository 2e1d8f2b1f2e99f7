-- The demo's flow on the host's globals: the main panel with its three
-- games and the lobby around them, a scripted session of rounds settled by
-- the game server (or, when it cannot be reached, on the device), and the
-- events the host sends.
local Lobby = require("GameLogic.Lobby")
local Media = require("GameLogic.Media")
local MiniGames = require("GameLogic.MiniGames")
local Net = require("GameLogic.Net")
local Stage = require("GameLogic.Stage")
local Table = require("GameLogic.Table")

-- coins: the balance, the server's once logged in; bet: the amount the
-- lobby's bet dropdown chose; pending: rounds sent to the server and not
-- answered yet; name: the player's name from the settings.
local Game = { coins = 100, bet = 10, round = 0, pending = 0, seconds = 0, name = "",
               version = require("GameLogic.Version") }

-- The games' names as the lobby shows them.
local TITLES = { coin = "抛硬币", dice = "掷骰子", finger = "猜拳" }

local function say(text)
  print("[demo] " .. text)
end

local function setText(path, text)
  if not Game.ui then return end
  local label = Game.ui:GetMainComponent(path)
  if label then label.text = text end
end

local function showStatus()
  local server = (Net.LoggedIn() and "已连接") or (Net.Busy() and "连接中") or "未连接"
  local who = Game.name ~= "" and (Game.name .. "　") or ""
  setText("Status", string.format("%s金币 %d　押注 %d　第 %d 局　内容版本 %d　游戏服务器%s　运行 %d 秒", who,
    Game.coins, Game.bet, Game.round, Game.version, server, Game.seconds))
end
Game.ShowStatus = showStatus

-- The clock the lobby's countdowns run on: the server's when it answered
-- the log-in, else the device's.
local function setClock(serverTime)
  g_GameManager:SaveSysTimeInfo(serverTime)
  Lobby.ClockSet()
end

local function coinsChanged()
  if Game.user then Game.user.coin = Game.coins end
  VeltoEngine.Messenger.Broadcast("CoinsChanged", Game.coins)
end

-- Logs in to the game server unless logged in or logging in already; the
-- rounds after it are then played there.
function Game.Connect()
  if Net.LoggedIn() then return end
  Net.Login({ account = "demo-player", channel = g_SdkManager:getPlatform(), device_id = "desktop",
              client_version = tostring(Game.version) }, function(reply, why)
    if reply then
      Game.coins = reply.player.coins
      say(string.format("logged in to the game server at %s as %s: %d coins", Net.url, reply.player.nickname,
        reply.player.coins))
      setClock(reply.server_time)
      -- The platform's SDK learns who plays (its analytics and payments).
      local p = reply.player
      Game.user = g_SdkManager:initUserInfo(p.player_id, p.nickname, p.coins, 1, 0, 0, 0)
    else
      say("no game server (" .. why .. "); the rounds are played on the device")
      setText("Log", "未能登录游戏服务器，小游戏在本机进行")
      if g_GameManager.SystemTime == 0 then setClock(os.time()) end
    end
    coinsChanged()
    showStatus()
  end)
  showStatus()
end

-- Shows a settled round; `where` says who settled it.
local function show(n, kind, r, who, where)
  local game = MiniGames.Kinds[kind]
  local face, line = MiniGames.Describe(kind, r.choice, r.outcome)
  local word = MiniGames.Words[r.result]
  setText(game.card .. "/Face/Text", face)
  setText(game.card .. "/Result", line .. "　" .. word)
  setText("Log", string.format("第 %d 局（%s）：%s，%s", n, where.text, line, word))
  say(string.format("round %d %s (%s, %s): choice %d, outcome %d -> %s, payout %d, %d coins", n, game.name, who,
    where.log, r.choice, r.outcome, r.result, r.payout, Game.coins))
  showStatus()
  coinsChanged()
  -- The stage lands the round; its result dialog brings the win's notice.
  Stage.Land(kind, r, { coins = Game.coins, name = Game.name, line = line,
                        notice = r.result == "win" and string.format("%s赢了 %d 金币！", TITLES[kind], r.payout - r.bet),
                        again = function(k) Game.Play(k, "tap") end })
end

local function playOnDevice(n, kind, choice, who, why)
  local r = MiniGames.Round(kind, choice, Game.bet)
  r.bet = Game.bet
  Game.coins = Game.coins - Game.bet + r.payout
  show(n, kind, r, who, { text = "本机结算：" .. why.text, log = "on the device: " .. why.log })
end

-- One round of a game; `who` says whether a tap or the script played it.
-- The server settles it when logged in; otherwise, or when the server
-- fails to, the device does and says why.
function Game.Play(kind, who)
  if Game.coins < Game.bet then
    setText("Log", string.format("金币不足 %d，不能下注", Game.bet))
    say(string.format("%s (%s) not played: %d coins, the bet is %d", MiniGames.Kinds[kind].name, who, Game.coins,
      Game.bet))
    return
  end
  Game.round = Game.round + 1
  local n = Game.round
  local choice = MiniGames.RandomChoice(kind)
  Stage.Begin(kind)
  if not Net.LoggedIn() then
    Game.Connect()  -- for the rounds to come
    return playOnDevice(n, kind, choice, who, { text = "未连接游戏服务器", log = "not logged in to a game server" })
  end
  Game.pending = Game.pending + 1
  local bet = Game.bet
  say(string.format("playing round %d: %s (%s), bet %d, sent to the game server", n, MiniGames.Kinds[kind].name, who,
    bet))
  Net.Round(MiniGames.Kinds[kind].proto, choice, bet, function(reply, why)
    Game.pending = Game.pending - 1
    local result = reply and MiniGames.Results[reply.result]
    if result then
      Game.coins = reply.coins
      show(n, kind, { choice = reply.choice, outcome = reply.outcome, result = result, payout = reply.payout, bet = bet },
        who, { text = "服务器第 " .. reply.round_id .. " 局", log = "server round " .. reply.round_id })
      Lobby.OnRound({ round_id = reply.round_id, kind = reply.kind, choice = reply.choice, outcome = reply.outcome,
                      result = reply.result, bet = bet, payout = reply.payout, coins = reply.coins })
    else
      why = why or ("a round with no result (" .. tostring(reply.result) .. ")")
      playOnDevice(n, kind, choice, who, { text = "游戏服务器未结算", log = "the game server failed: " .. why })
    end
  end)
end

-- The player leaves (the lobby's quit): once the server has answered every
-- round under way, the game ends through the platform's exit. A refused
-- exit (a soak run) leaves the game playing, and a later quit asks again.
function Game.Quit()
  if Game.leaving then return end
  Game.leaving = true
  StartCoroutine(function()
    if Game.pending > 0 then
      say(string.format("quit: waiting for the game server to answer %d round(s)", Game.pending))
      WaitUntil(function() return Game.pending == 0 end)
    end
    say(string.format("quit: the player leaves after %d rounds with %d coins", Game.round, Game.coins))
    Game.leaving = false
    SdkManager.Instance:ExitGame()
  end)
end

-- Main, during the preload: the globals are set, no scene is shown yet.
function Game.Start()
  math.randomseed(20241223)
  say(string.format("Main: content version %d, platform %s, first run %s", Game.version,
    g_SdkManager:getPlatform(), tostring(g_GameManager:IsAppFirstRun())))
  Game.Connect()
end

-- The main scene has loaded: build the panel and start the session.
function Game.EnterMain()
  Table.Show()
  local panel = g_ResourcesManager:GetGameObject(nil, "2D/Gui/MainPanel.prefab", false)
  if not panel then
    LuaHost.LogError("[demo] the main panel is missing")
    return
  end
  Game.panel = panel
  -- The lobby's bundle stays open while its panel lives: an unload after a
  -- scene switch passes over a bundle with related objects.
  local bundle = g_ResourcesManager:GetAssetBundleData((g_ResourcesManager:GetBundlePath("2d/gui/mainpanel.prefab")))
  if bundle then
    bundle:AddRelatedGameObjects(panel)
    print("[demo] the lobby's bundle " .. bundle._path .. (bundle:CanBeUnload() and " may be unloaded" or " is held"))
  end
  Game.ui = UILuaBridge.Attach(panel)
  Game.ui.EnabledUpdatePerSecond = true
  Lobby.Enter(Game, panel, Game.ui)
  for kind, game in pairs(MiniGames.Kinds) do
    local button = Game.ui:GetMainComponent(game.card .. "/Play")
    button:AddClick(function() Media.Click(); Game.Play(kind, "tap") end)
  end
  -- The table view's bar plays the same rounds.
  Table.onPlay = function(kind) Game.Play(kind, "tap") end
  Game.ui:GetMainComponent("Quit"):AddClick(function() Media.Click(); Game.Quit() end)
  showStatus()
  say("main panel shown")
  Media.EnterMain()

  -- The scripted session: one round of each game, a second apart, through
  -- the scene bridge's delayed calls and a frame task.
  local bridge = ScenesManager.Instance.CurrentScene:GetSceneLuaBridge()
  bridge:DelayCall(1.0, function() Game.Play("coin", "script") end, Game)
  StartCoroutine(function()
    WaitForSeconds(2.0)
    Game.Play("dice", "script")
    WaitForSeconds(1.0)
    Game.Play("finger", "script")
    WaitUntil(function() return Game.pending == 0 end)
    say(string.format("session over: %d rounds, %d coins", Game.round, Game.coins))
  end)
end

function Game.OnPanelEvent(bridge, event, ...)
  if Media.OnPanelEvent(bridge, event) then return end
  if Lobby.OnPanelEvent(bridge, event, ...) then return end
  if event == "UpdatePerSecond" then
    Game.seconds = Game.seconds + 1
    showStatus()
  elseif event == "close" then
    Lobby.Leave()
    say("panel closed")
  end
end

return Game
