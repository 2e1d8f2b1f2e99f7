-- The lobby around the three games: the tab bar and its pages (games,
-- history, rules, settings), the bar under the games (the bet, the links,
-- the daily bonus countdown), the notices, the daily-bonus dialog, and the
-- lobby's timed work on the scheduler.
--
-- Other modules call Lobby.NotifyWin(text) to announce a win,
-- Lobby.Notify(text) for any other notice, and Lobby.OnRound(record) with
-- each round the server settled.
local History = require("GameLogic.History")
local Net = require("GameLogic.Net")
local Rules = require("GameLogic.Rules")
local Settings = require("GameLogic.Settings")

local Lobby = { tab = nil, screen = nil, seconds = 0, bonusReady = false, streak = 2 }

local TABS = {
  { name = "Games", screen = "main" },
  { name = "History", screen = "history", module = History, prefab = "2D/Gui/HistoryPage.prefab" },
  { name = "Rules", screen = "rules", module = Rules, prefab = "2D/Gui/RulesPage.prefab" },
  { name = "Settings", screen = "settings", module = Settings, prefab = "2D/Gui/SettingsPage.prefab" },
}
local byName = {}
for _, tab in ipairs(TABS) do byName[tab.name] = tab end
-- The Games page is the lobby's own objects, not a page prefab.
local GAMES_PAGE = { "Coin", "Dice", "Finger", "GamesBar" }
-- The tab colours as the art sheet gives them (a,r,g,b bytes).
local TAB_COLORS = { on = "255,214,160,48", off = "255,51,61,97" }
local BONUS_SECONDS = 10  -- the demo's "day"
local SYNC_SECONDS = 20   -- how often the balance is asked of the server
local LINKS = "<a href=rules color=#7fd3ff click_color=#ffffff>游戏规则</a>　·　"
  .. "<a href=bonus color=#ffd84d click_color=#ffffff>每日奖励</a>"

local function say(text)
  print("[demo] " .. text)
end

-- Each screen the player sees, once per change, for whoever follows the log.
function Lobby.Screen(name)
  if Lobby.screen == name then return end
  Lobby.screen = name
  say("screen " .. name)
end

local function paint(tab)
  local color = VeltoEngine.StringParser.ParseByteColor(tab == Lobby.tab and TAB_COLORS.on or TAB_COLORS.off)
  tab.image:SetColor(color.r, color.g, color.b, color.a)
end

local function showPage(tab, on)
  if tab.name == "Games" then
    for _, name in ipairs(GAMES_PAGE) do
      local obj = Lobby.panel:Find(name)
      if obj then obj:SetActive(on) end
    end
    return Lobby.panel:Find("GamesBar")
  end
  if on and not tab.page then
    tab.page = g_ResourcesManager:GetGameObject(Lobby.pages, tab.prefab, false)
    if not tab.page then
      LuaHost.LogError("[demo] the page " .. tab.prefab .. " is missing")
      return nil
    end
    tab.module.Create(Lobby, tab.page, Lobby.ui)
  end
  if tab.page then tab.page:SetActive(on) end
  return tab.page
end

-- Opens a tab's page: the old one goes, the new one slides up into place.
function Lobby.ShowTab(name)
  local tab = byName[name]
  if not tab or Lobby.tab == tab then return end
  local old = Lobby.tab
  Lobby.tab = tab
  for _, t in ipairs(TABS) do paint(t) end
  if old then showPage(old, false) end
  local page = showPage(tab, true)
  if page and old then
    if Lobby.slide then Lobby.slide:Kill(false) end
    local to = page.transform.anchoredPosition
    Lobby.slide = g_GlideManager:DoAnchorMove(page, { x = to.x, y = to.y - 40 }, to, 0.25):SetEase(Ease.OutCubic)
  end
  if not Lobby.dialog then Lobby.Screen(tab.screen) end
  g_SdkManager:TGOnEvent("lobby_tab", name, tostring(Lobby.seconds))
  if tab.module and tab.page then tab.module.Show() end
end

-- A tab chosen by the lobby itself (a link): as if the player pressed it.
function Lobby.SelectTab(name)
  local tab = byName[name]
  if tab and not tab.control.isOn then Lobby.tabs:SelectTab(tab.control) end
end

-- ---- notices ----

function Lobby.Notify(text)
  local item = g_ResourcesManager:GetGameObject(Lobby.notices, "2D/Gui/NoticeItem.prefab", false)
  if not item then return end
  item:Find("Text"):GetComponent("Text").text = text
  g_NoticeManager:ShowNotice(item.transform)
  say("notice: " .. text)
end

function Lobby.NotifyWin(text)
  if Settings.NoticesOn() then Lobby.Notify(text) end
end

-- ---- the games bar ----

local function setBet(index)
  local options = Lobby.bet.options
  local amount = tonumber(options[index + 1])
  if not amount then return end
  Lobby.game.bet = amount
  say("bet " .. amount)
end

local function bonusTitle()
  if Lobby.bonusReady then return "<a href=reward color=#ff0000 click_color=#00ff00>领取奖励</a>" end
  return "奖励还在路上"
end

-- The daily bonus: a countdown on the server's clock, the bar filling as
-- it runs; when it ends the bonus can be claimed in the dialog.
function Lobby.StartBonus()
  Lobby.bonusReady = false
  local timer = Lobby.bonusTimer
  timer.UpNeedTime = BONUS_SECONDS
  timer.onTimeCallBack:AddListener(function()
    Lobby.bonusReady = true
    say("bonus ready")
    if Lobby.dialog then
      Lobby.dialog.panel:GetComponent("Panel_BgEffect").effectType = 0
      Lobby.dialog.bridge:GetMainComponent("Title").text = bonusTitle()
    end
    Lobby.Notify("每日奖励可以领取了")
  end)
  timer.EndTime = g_GameManager.SystemTime + BONUS_SECONDS
end

local function onLink(name)
  say("link " .. name)
  if name == "rules" then
    Lobby.SelectTab("Rules")
  elseif name == "bonus" then
    Lobby.OpenBonus()
  end
end

-- ---- the daily-bonus dialog (RewardPanel, taken from its pool) ----

local function showStreak(d)
  local share = Lobby.streak / 7
  d.panel:Find("Bar"):GetComponent("ProgressBar").Value = share
  d.panel:Find("Ring"):GetComponent("CircleImage").fillPercent = share
  d.bridge:GetMainComponent("Days").text = string.format("连续签到 %d / 7 天", Lobby.streak)
end

function Lobby.OpenBonus()
  if Lobby.dialog then return end
  local panel = g_ResourcesManager:GetGameObject(nil, "2D/Gui/RewardPanel.prefab", true)
  if not panel then return end
  local d = { panel = panel, bridge = UILuaBridge.Attach(panel), anim = panel:GetComponent("Animation") }
  Lobby.dialog = d
  local title = d.bridge:GetMainComponent("Title")
  title.text = bonusTitle()
  title.onHrefClick:RemoveAllListeners()
  title.onHrefClick:AddListener(function(name)
    say("link " .. name)
    if name ~= "reward" or not Lobby.bonusReady then return end
    Lobby.streak = math.min(7, Lobby.streak + 1)
    showStreak(d)
    title.text = "今日奖励已领取"
    panel:GetComponent("Panel_BgEffect").effectType = -1
    Lobby.Notify(string.format("签到成功，已连续 %d 天", Lobby.streak))
    Lobby.StartBonus()
  end)
  showStreak(d)
  local close = d.bridge:GetMainComponent("Close")
  d.closeClick = close:AddClick(function() d.bridge:close() end)
  -- The dialog springs open from its first pose (a pooled one may have been
  -- left at its last), the background ripples in, and sparks rise while the
  -- bonus waits to be claimed.
  local state = d.anim and d.anim:GetState(d.anim.clip.name)
  if state then state.time = 0 end
  d.bridge:PlayAnimation(d.anim, false)
  panel:GetComponent("Panel_Bg"):ChangeEffect0()
  panel:GetComponent("Panel_BgEffect").effectType = Lobby.bonusReady and 0 or -1
  Lobby.Screen("dialog")
end

local function closeBonus(d)
  if d.closing then return end
  d.closing = true
  d.bridge:GetMainComponent("Close"):RemoveClick(d.closeClick)
  d.panel:GetComponent("Panel_Bg"):ChangeEffect1()
  d.panel:GetComponent("Panel_BgEffect").effectType = -1
  -- The opening played backwards, then the panel goes back to its pool.
  local seconds = d.bridge:PlayAnimation(d.anim, true)
  d.bridge:DelayCall(seconds, function() ResourceManager.UnloadGameObject(d.panel) end, d)
  Lobby.dialog = nil
  Lobby.Screen(Lobby.tab.screen)
end

-- The dialog's panel events; true when the event was the dialog's.
function Lobby.OnPanelEvent(bridge, event, param)
  local d = Lobby.dialog
  if not d or bridge ~= d.bridge then return false end
  if event == "close" then
    closeBonus(d)
  elseif event == "OnAnimationEvent" and param == "opened" then
    say("bonus dialog opened")
  end
  return true
end

-- ---- rounds and coins ----

function Lobby.OnRound(record)
  History.OnRound(record)
end

local function onCoins(coins)
  if coins < Lobby.game.bet and not Lobby.warned then
    Lobby.warned = true
    Lobby.Notify(string.format("金币不足 %d，请降低押注", Lobby.game.bet))
  elseif coins >= Lobby.game.bet then
    Lobby.warned = false
  end
end

-- ---- timed work ----

-- Every pass of the scheduler (about once a second): the balance is asked
-- of the server now and then, in case it changed elsewhere (a payment).
function Lobby.EverySecond(self)
  self.seconds = self.seconds + 1
  if self.seconds % SYNC_SECONDS ~= 0 or not Net.LoggedIn() then return end
  Net.Player(function(reply)
    if not reply or reply.player.coins == self.game.coins then return end
    self.game.coins = reply.player.coins
    VeltoEngine.Messenger.Broadcast("CoinsChanged", self.game.coins)
  end)
end

-- Once, a little after the lobby opens: the server list's notice.
function Lobby.ServerNotice(self)
  local tips = g_GameManager:GetServerNoticeTips()
  if tips and tips ~= "" then self.Notify(tips) end
end

function Lobby.ShowName(name)
  Lobby.game.name = name
  Lobby.game.ShowStatus()
end

-- Builds the lobby on the main panel; game is the Game module.
function Lobby.Enter(game, panel, ui)
  Lobby.game, Lobby.panel, Lobby.ui = game, panel, ui
  Lobby.pages = panel:Find("Pages")
  Lobby.notices = panel:Find("Notices")
  game.name = Settings.PlayerName()

  Lobby.tabs = panel:Find("Tabs"):GetComponent("TabGroup")
  for _, tab in ipairs(TABS) do
    tab.control = ui:GetMainComponent("Tabs/" .. tab.name)
    tab.image = tab.control.gameObject:GetComponent("Image")
    tab.control.onClick:AddListener(function() Lobby.ShowTab(tab.name) end)
  end

  Lobby.bet = ui:GetMainComponent("GamesBar/Bet")
  local saved = tonumber(g_SystemSettings:Get("BetIndex", 0)) or 0
  Lobby.bet:SetValueWithoutNotify(saved)
  setBet(Lobby.bet.value)
  Lobby.bet.onValueChanged:AddListener(function(index)
    setBet(index)
    g_SystemSettings:Set("BetIndex", index)
    g_SystemSettings:Flush()
  end)

  local links = ui:GetMainComponent("GamesBar/Links")
  links.text = LINKS
  links.onHrefClick:AddListener(onLink)
  Lobby.bonusTimer = panel:Find("GamesBar/Bonus"):GetComponent("TickTimer")
  -- A coin spins beside the countdown: frames of the lobby's atlas, the
  -- icon as large as its pictures; without them the icon stays away.
  local coin = panel:Find("GamesBar/Bonus/Icon")
  local frames = {}
  for i = 0, 7 do frames[#frames + 1] = g_ResourcesManager:LoadSprite("lobby/coin" .. i) end
  if #frames == 8 then
    -- The panel is made outside the UI pool, so its layout pictures are
    -- applied here (the icon's still picture until it spins).
    local layout = UIManager.Instance:GetUIConfig("MainPanel")
    local node = layout and layout["GamesBar/Bonus/Icon"]
    if node and node.imgPath ~= "" then g_ResourcesManager:LoadUIImages("MainPanel", panel) end
    local effect = coin:GetComponent("UIEffect")
    effect.mSprites = frames
    effect:Reset()
    local texture = frames[1].texture
    coin.transform.sizeDelta = { x = texture.width, y = texture.height }
  else
    coin:SetActive(false)
  end
  if g_GameManager.SystemTime > 0 then Lobby.StartBonus() end  -- else once the clock is set

  VeltoEngine.Messenger.AddListener("CoinsChanged", onCoins)
  g_SchedulerManager:addLuaTask(0, true, Lobby, Lobby.EverySecond)
  g_SchedulerManager:addLuaTask(3, false, Lobby, Lobby.ServerNotice)

  -- The Games tab starts selected, and so cannot be pressed again.
  local games = byName.Games.control
  games.isOn = false
  games.isOn = true
  Lobby.ShowTab("Games")
end

-- The server's clock is known now (or the device's, with no server): the
-- countdown starts over on it.
function Lobby.ClockSet()
  if Lobby.bonusTimer then Lobby.StartBonus() end
end

-- The panel went away: the lobby's timed work ends with it.
function Lobby.Leave()
  g_SchedulerManager:removeLuaTask(Lobby, Lobby.EverySecond)
  VeltoEngine.Messenger.RemoveListener("CoinsChanged", onCoins)
end

return Lobby
