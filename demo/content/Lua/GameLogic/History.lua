-- The lobby's round history: the player's rounds as the game server keeps
-- them, newest first, in a recycling grid scroller. The server sends a page
-- at a time; the next one comes when the list is dragged to its end, when
-- the last row ("load more") or the More button is tapped, and the rounds
-- played while the page is open join at the top.
local MiniGames = require("GameLogic.MiniGames")
local Net = require("GameLogic.Net")

local History = { rounds = {}, more = true, loading = false }
local PAGE = 15

local function say(text)
  print("[demo] " .. text)
end

local function kindOf(proto)
  for kind, game in pairs(MiniGames.Kinds) do
    if game.proto == proto then return kind end
  end
end

-- The line one round shows.
local function describe(r)
  local kind = kindOf(r.kind)
  local result = MiniGames.Results[r.result]
  if not kind or not result then return string.format("第 %d 局", r.round_id) end
  local _, line = MiniGames.Describe(kind, r.choice, r.outcome)
  local gain = r.payout - r.bet
  return string.format("第 %d 局　%s　押 %d　%s %+d　余 %d", r.round_id, line, r.bet, MiniGames.Words[result], gain, r.coins)
end

-- The rows: one per round, then the "load more" row while the server has
-- more (or a loading one while a page is on its way).
local function rowCount()
  local n = #History.rounds
  if History.more or History.loading then n = n + 1 end
  return n
end

local function fill(cell, index)
  local label = cell:Find("Text")
  local text = label and label.gameObject:GetComponent("Text")
  if not text then return end
  local r = History.rounds[index + 1]
  local image = cell.gameObject:GetComponent("Image")
  if r then
    text.text = describe(r)
    if image then
      local result = MiniGames.Results[r.result]
      if result == "win" then image:SetColor(0.16, 0.3, 0.22, 1) else image:SetColor(0.16, 0.19, 0.3, 1) end
    end
  else
    text.text = History.loading and "正在加载……" or "加载更多（点此或拖到底）"
    if image then image:SetColor(0.22, 0.24, 0.4, 1) end
  end
  -- A tap on a round copies its number (for a support request); on the
  -- last row it loads the next page. One listener per cell: cells move
  -- between indices, so the handler reads the index the cell shows now.
  if not History.wired[cell.gameObject] then
    History.wired[cell.gameObject] = true
    UIEventListener.Get(cell.gameObject).onClick = function(e)
      -- A flick that ended on the row is a scroll, not a tap.
      local p, q = e.pressPosition, e.position
      if math.abs(p.x - q.x) + math.abs(p.y - q.y) > 12 then return end
      History.Tapped(History.shown[cell.gameObject])
    end
  end
  History.shown[cell.gameObject] = index
end

local function refresh()
  local count = rowCount()
  if count == History.grid.ItemCount then
    History.grid:RefreshCurrentData()
  elseif count > History.grid.ItemCount then
    for i = History.grid.ItemCount, count - 1 do History.grid:AddItem(i) end
    History.grid:RefreshCurrent()
  else
    History.grid:Init(fill, count)
  end
  History.empty:SetActive(count == 0)
  History.moreButton:SetActive(History.more and not History.loading)
end

-- Asks the server for the next page (the first when nothing is shown).
function History.LoadMore()
  -- One page on its way at a time.
  if (History.request and History.request.Running) or not History.more then return end
  if not Net.LoggedIn() then
    History.more = false
    History.empty:GetComponent("Text").text = "未连接游戏服务器，没有对局记录"
    refresh()
    return
  end
  History.loading = true
  local last = History.rounds[#History.rounds]
  refresh()
  History.request = Net.History(last and last.round_id or 0, PAGE, function(reply, why)
    History.loading = false
    if not reply then
      say("history: the server sent no page (" .. why .. ")")
      refresh()
      return
    end
    for _, r in ipairs(reply.rounds or {}) do History.rounds[#History.rounds + 1] = r end
    History.more = reply.more
    say(string.format("history: %d rounds shown", #History.rounds))
    if not History.more then say("history: no more rounds") end
    refresh()
  end)
end

function History.Tapped(index)
  if not index then return end
  local r = History.rounds[index + 1]
  if not r then return History.LoadMore() end
  g_SdkManager:ClipData(tostring(r.round_id))
  History.lobby.Notify(string.format("第 %d 局的编号已复制", r.round_id))
end

-- A round settled by the server while the history is open joins at the top.
function History.OnRound(r)
  if not History.grid or not r.round_id then return end
  table.insert(History.rounds, 1, r)
  History.grid:AddItem(0)
  History.grid:RefreshCurrent()
end

-- Made once, the first time the History tab opens.
function History.Create(lobby, page, bridge)
  History.lobby = lobby
  History.page = page
  History.wired, History.shown = {}, {}
  local list = page:Find("List")
  History.grid = list:GetComponent("GridScroller")
  History.scroll = list:GetComponent("ScrollRect")
  History.empty = page:Find("Empty")
  local bar = page:Find("Bar"):GetComponent("Scrollbar")
  History.scroll.verticalScrollbar = bar
  -- Coasting to the end of the list (after a flick) loads more too.
  bar.onValueChanged:AddListener(function(value)
    if value <= 0.001 and History.more and not History.loading and #History.rounds > 0 then
      say("history: scrolled to the end")
      History.LoadMore()
    end
  end)
  -- Dragged to the end: the next page.
  local control = list:GetComponent("UIScrollRectControl")
  control.OnDragEndCallBack:AddListener(function()
    say("history: dragged to the end")
    History.LoadMore()
  end)
  History.moreButton = page:Find("More")
  History.moreButton:GetComponent("Button"):AddClick(function() History.LoadMore() end)
  History.grid:Init(fill, 0)
  History.LoadMore()
end

-- Each time the tab opens: back to the newest round.
function History.Show()
  if History.scroll then
    History.scroll:StopMovement()
    History.scroll.verticalNormalizedPosition = 1
  end
end

return History
