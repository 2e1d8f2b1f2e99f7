-- The game screen of a round: while the game server settles it the coin
-- flips, the die rolls or the two hands shake (tweens of the glide
-- manager, with the roll's sound), on the 2D stage and on the 3D table;
-- when the answer comes the animation lands on the outcome, the round is
-- logged as settled and the result dialog opens.
local Media = require("GameLogic.Media")
local MiniGames = require("GameLogic.MiniGames")
local Result = require("GameLogic.Result")
local Table = require("GameLogic.Table")

-- minSpin: seconds the animation runs before it may land.
local Stage = { tweens = {}, rolling = nil, kind = nil, minSpin = 0.5, began = 0 }

local function say(text)
  print("[demo] " .. text)
end

local function find(path)
  return Stage.root and Stage.root:Find(path)
end

local function setText(path, value)
  local obj = find(path)
  local label = obj and obj:GetComponent("Text")
  if label then label.text = value end
end

local function keep(tween)
  Stage.tweens[#Stage.tweens + 1] = tween
  return tween
end

local function stopTweens()
  for _, tween in ipairs(Stage.tweens) do
    if tween:IsActive() then tween:Kill(false) end
  end
  Stage.tweens = {}
end

-- The chip: dragged far enough toward the table it places the bet (what
-- the guide's drag step asks for) and glides back to its place.
local function hookChip()
  local chip = Stage.chip
  local home = chip.transform.anchoredPosition
  local listener = UIEventListener.Get(chip)
  listener.onBeginDrag = function() Stage.dragged = 0 end
  listener.onDrag = function(data)
    local at = chip.transform.anchoredPosition
    chip.transform.anchoredPosition = { x = at.x + data.delta.x, y = at.y + data.delta.y }
    Stage.dragged = (Stage.dragged or 0) + math.abs(data.delta.x) + math.abs(data.delta.y)
    if Stage.dragged >= 200 and Stage.onDrop then
      local dropped = Stage.onDrop
      Stage.onDrop = nil
      say("chip placed on the table")
      dropped()
    end
  end
  listener.onEndDrag = function()
    g_GlideManager:DoAnchorMove(chip, chip.transform.anchoredPosition, home, 0.3):SetEase(Ease.OutBack)
  end
end

-- The edge indicator: while the outlined thing on the table is out of
-- the panel (the camera was panned or zoomed away), an arrow on the
-- panel's edge points at it.
local function followTarget()
  local arrow = find("Arrow")
  local shown = false
  local from = Time.time + 0.2  -- once the panel has been laid out
  g_FrameLoop:AddUpdate(function()
    if Time.time < from then return end
    local target = Table.Target()
    local at = target and Stage.bridge:GetCrossInfoByWorldPosition({ x = 1060, y = 560 }, 40, target.transform.position)
    local off = at and (at.x ~= 0 or at.y ~= 0)
    if off ~= shown then
      shown = off
      arrow:SetActive(off)
      say(off and "edge indicator shown" or "edge indicator hidden")
    end
    if off then
      arrow.transform.anchoredPosition = { x = at.x, y = at.y }
      arrow.transform.localEulerAngles = { x = 0, y = 0, z = at.z }
    end
  end)
end

-- The panel is made once, its stage hidden between rounds; the chip and
-- the edge indicator live on it outside the stage.
function Stage.Prepare()
  if Stage.root then return true end
  local panel = g_ResourcesManager:GetGameObject(nil, "2D/Gui/GamePanel.prefab", false)
  if not panel then
    LuaHost.LogError("[demo] the game panel is missing")
    return false
  end
  Stage.root = panel
  Stage.bridge = UILuaBridge.Attach(panel)
  Stage.nodes = { coin = find("Stage/Coin"), dice = find("Stage/Die"), finger = find("Stage/Hands") }
  Stage.rest = {
    coin = find("Stage/Coin").transform.localScale,
    die = find("Stage/Die").transform.localEulerAngles,
  }
  find("Stage"):SetActive(false)
  -- Kept: the guide lifts the chip out of the panel for a while.
  Stage.chip = find("Chip")
  Stage.bridge:GetMainComponent("Turn"):AddClick(function()
    Media.Click()
    Table.Turn(90)
  end)
  Table.Hook(Stage.bridge, panel)
  hookChip()
  followTarget()
  return true
end

-- Once a second (the scene's tick): a round the server takes long over
-- says so, and after a while without a touch the chip calls the player.
local IDLE = 12
function Stage.OnSecond()
  if Stage.kind and Stage.rolling and Time.time - Stage.began > 5 then
    setText("Stage/Line", "游戏服务器响应较慢，请稍候……")
  end
  if not Stage.root then return end
  local idle = Time.fixedTime - TouchDispatcher.Instance.LastTouchEventTime > IDLE
  if idle and not Stage.calling then
    Stage.calling = g_GlideManager:DoScale(Stage.chip, { x = 1, y = 1, z = 1 }, { x = 1.2, y = 1.2, z = 1 }, 0.5)
      :SetLoops(-1):SetEase(Ease.InOutQuad)
    say("idle: the chip calls")
  elseif not idle and Stage.calling then
    Stage.calling:Kill(false)
    Stage.calling = nil
    Stage.chip.transform.localScale = { x = 1, y = 1, z = 1 }
  end
end

-- fn runs once when the chip is next dragged onto the table.
function Stage.OnChipDropped(fn)
  Stage.onDrop = fn
end

-- The 2D stage shows the round unless the table view shows it on the table.
local function open()
  if not Stage.Prepare() then return false end
  find("Stage"):SetActive(not Table.viewing)
  return true
end

-- Per game: the looping animation while the round is open.
local Spin = {}

function Spin.coin()
  local coin = find("Stage/Coin")
  coin.transform.localScale = Stage.rest.coin
  -- Up and down again while it turns over and over: the squash on y is
  -- the coin seen edge-on, half a turn a loop.
  keep(g_GlideManager:DoScale(coin, { x = 1, y = 1, z = 1 }, { x = 1, y = 0.08, z = 1 }, 0.12)):SetLoops(-1)
    :SetEase(Ease.InOutQuad)
  keep(g_GlideManager:DOAnchorPosY(coin, 70, 0.35)):SetEase(Ease.OutQuad):OnComplete(function()
    keep(g_GlideManager:DOAnchorPosY(coin, 10, 0.35)):SetEase(Ease.InQuad)
  end)
  Stage.rolling = function() setText("Stage/Coin/Face", MiniGames.CoinFaces[math.random(2) - 1]:sub(1, 3)) end
end

function Spin.dice()
  local die = find("Stage/Die")
  keep(g_GlideManager:DORotate(die, { x = 0, y = 0, z = -360 }, 0.3, RotateMode.FastBeyond360)):SetLoops(-1)
    :SetEase(Ease.Linear)
  Stage.rolling = function() setText("Stage/Die/Pips", tostring(math.random(6))) end
end

function Spin.finger()
  -- Both fists shake up and down (the shake's strength is the hand's own
  -- offset in its holder) while the hands change.
  keep(g_GlideManager:DOShark(find("Stage/Hands/Mine/Hand"), 0.5, true))
  keep(g_GlideManager:DOShark(find("Stage/Hands/Theirs/Hand"), 0.5, true))
  Stage.rolling = function()
    setText("Stage/Hands/Mine/Hand/Text", MiniGames.Hands[math.random(3) - 1])
    setText("Stage/Hands/Theirs/Hand/Text", MiniGames.Hands[math.random(3) - 1])
  end
end

-- A round of kind starts: the stage shows its game, the animation loops
-- until Land. A round started while another is open takes the stage over.
function Stage.Begin(kind)
  Result.Close()
  if not open() then return end
  -- A landed round whose dialog this round pre-empts keeps its notice.
  if Stage.landed then Result.Notice(unpack(Stage.landed)) end
  Stage.landed = nil
  Stage.bridge:StopDelayCall(Stage)
  stopTweens()
  if Stage.roll then SoundManager.Instance:StopEffect(Stage.roll) end
  Stage.kind = kind
  Stage.began = Time.time
  for name, obj in pairs(Stage.nodes) do obj:SetActive(name == kind) end
  setText("Stage/Title", MiniGames.Kinds[kind].title)
  setText("Stage/Line", "等待游戏服务器开奖……")
  say("screen game")
  Spin[kind]()
  Stage.roll = Media.Roll()
  Stage.spinFor = math.max(Stage.minSpin, Table.Spin(kind))
  -- The faces change a few times a second while it rolls.
  local round = {}
  Stage.round = round
  StartCoroutine(function()
    while Stage.round == round and Stage.rolling do
      Stage.rolling()
      WaitForSeconds(0.1)
    end
  end)
end

-- What the stage shows when it lands.
local Faces = {}

function Faces.coin(r)
  local coin = find("Stage/Coin")
  coin.transform.localScale = Stage.rest.coin
  setText("Stage/Coin/Face", MiniGames.CoinFaces[r.outcome]:sub(1, 3))
  keep(g_GlideManager:DOAnchorPosY(coin, 10, 0.25)):SetEase(Ease.OutBounce)
  keep(g_GlideManager:DoScale(coin, { x = 1.25, y = 1.25, z = 1 }, { x = 1, y = 1, z = 1 }, 0.3)):SetEase(Ease.OutBack)
end

function Faces.dice(r)
  local die = find("Stage/Die")
  setText("Stage/Die/Pips", tostring(r.outcome))
  keep(g_GlideManager:DORotate(die, Stage.rest.die, 0.3, RotateMode.Fast)):SetEase(Ease.OutBack)
end

function Faces.finger(r)
  setText("Stage/Hands/Mine/Hand/Text", MiniGames.Hands[r.choice])
  setText("Stage/Hands/Theirs/Hand/Text", MiniGames.Hands[r.outcome])
  local winner = (r.result == "win" and "Stage/Hands/Mine/Hand") or (r.result == "lose" and "Stage/Hands/Theirs/Hand")
  if winner then
    keep(g_GlideManager:DoScale(find(winner), { x = 1.3, y = 1.3, z = 1 }, { x = 1, y = 1, z = 1 }, 0.4))
      :SetEase(Ease.OutElastic)
  end
end

-- The round of kind is settled (r: choice, outcome, result, payout;
-- info: the player's coins and name, the line that tells the round): the
-- animation lands, and the result dialog opens a moment later.
function Stage.Land(kind, r, info)
  say(string.format("round %s settled %s", kind, string.upper(r.result)))
  if Stage.kind ~= kind or not Stage.root then
    -- Another round took the stage; this one only goes to the dialog.
    return Result.Show(kind, r, info)
  end
  -- Settled: until its dialog shows, a round started meanwhile keeps its
  -- notice (see Begin).
  Stage.landed = { kind, r, info }
  -- It spins a little while at least, however fast the server answered.
  local left = (Stage.spinFor or Stage.minSpin) - (Time.time - Stage.began)
  if left > 0 then
    Stage.bridge:DelayCall(left, function() Stage.LandNow(kind, r, info) end, Stage)
  else
    Stage.LandNow(kind, r, info)
  end
end

function Stage.LandNow(kind, r, info)
  if Stage.kind ~= kind then return Result.Show(kind, r, info) end
  Stage.round = nil
  Stage.rolling = nil
  stopTweens()
  if Stage.roll then SoundManager.Instance:StopEffect(Stage.roll) end
  Stage.roll = nil
  Faces[kind](r)
  local watch = Table.Land(kind, r)
  setText("Stage/Line", info.line .. "　" .. MiniGames.Words[r.result])
  Stage.bridge:DelayCall(math.max(0.35, watch), function()
    Stage.landed = nil
    if Stage.kind ~= kind then return end
    Stage.root:Find("Stage"):SetActive(false)
    Stage.kind = nil
    Result.Show(kind, r, info)
  end, Stage)
end

return Stage
