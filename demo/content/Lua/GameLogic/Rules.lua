-- The lobby's rules: one page per game in a page view (dragged sideways or
-- turned with the arrow buttons), a mark per page below it, and each
-- page's text typed out line by line when the page comes into view.
local Rules = { current = -1 }

Rules.Pages = {
  { title = "抛硬币", text = "猜硬币落地是正面还是反面。\n猜中赢得两倍押注，猜错押注归庄家。\n每局由游戏服务器抛出硬币并结算。" },
  { title = "掷骰子", text = "押小（1 到 3 点）或押大（4 到 6 点）。\n押中赢得两倍押注，押错押注归庄家。\n骰子由游戏服务器掷出，点数记入战绩。" },
  { title = "猜拳", text = "石头赢剪刀，剪刀赢布，布赢石头。\n赢得两倍押注，输掉押注，平局退还押注。\n对方的手势由游戏服务器给出。" },
}

local function say(text)
  print("[demo] " .. text)
end

-- A page came into view: its text is typed out again from the start.
local function told(index)
  return function() say(string.format("rules page %d told", index + 1)) end
end

local function speakPage(index)
  local page = Rules.pages[index]
  if not page then return end
  page.mask.onSpeedEnd = told(index)
  page.mask:speak(Rules.Pages[index + 1].text)
end

local function watch()
  local index = Rules.view:GetCurrentPageIndex()
  if index == Rules.current or index < 0 then return end
  Rules.current = index
  say(string.format("rules page %d", index + 1))
  speakPage(index)
end

function Rules.Create(lobby, page, bridge)
  Rules.pages = {}
  local pager = page:Find("Pager")
  Rules.view = pager:GetComponent("UIPageView")
  -- Each page as the view makes it: its title, and the typewriter over its text.
  Rules.view.CreateItemCall = function(obj, index)
    local info = Rules.Pages[index + 1]
    if not info then return end
    obj.name = "Page" .. (index + 1)
    obj:Find("Title"):GetComponent("Text").text = info.title
    local mask = obj:Find("Mask"):GetComponent("TextMask")
    local words = obj:Find("Mask/Words"):GetComponent("BoundText")
    words.textMask = mask
    mask.text = info.text
    Rules.pages[index] = { obj = obj, mask = mask }
  end
  Rules.view:InitPage(page:Find("Pager/Content/Page"), #Rules.Pages)
  Rules.view:LayoutNorPage()
  page:Find("Prev"):GetComponent("Button"):AddClick(function() Rules.Turn(-1) end)
  page:Find("Next"):GetComponent("Button"):AddClick(function() Rules.Turn(1) end)
  -- The marks take the view's page-change callback for themselves, so the
  -- lobby watches the current page each frame while the page is open.
  Rules.loop = g_FrameLoop:AddUpdate(function()
    if page.activeInHierarchy then watch() end
  end)
end

function Rules.Turn(step)
  local index = math.max(0, math.min(#Rules.Pages - 1, Rules.view:GetCurrentPageIndex() + step))
  Rules.view:PageTo(index)
end

-- Each time the tab opens: the page in view is typed out again.
function Rules.Show()
  if Rules.current >= 0 then speakPage(Rules.current) end
end

return Rules
