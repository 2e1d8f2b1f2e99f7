-- The rules of the three mini-games, the same as the game server's, for
-- the rounds the device plays itself when the server cannot settle them.
-- A round is a choice the player bets on, an outcome the draw gives, and
-- the settled bet. Choices and outcomes are the numbers the server's
-- messages carry.
local MiniGames = {}

-- Per game: the server's name for it, the card on the main panel, its
-- title on screen, and how many choices the player has.
MiniGames.Kinds = {
  coin = { proto = "GK_COIN_TOSS", card = "Coin", name = "coin toss", title = "抛硬币", choices = 2 },
  dice = { proto = "GK_DICE", card = "Dice", name = "dice", title = "掷骰子", choices = 2 },
  finger = { proto = "GK_FINGER_GUESS", card = "Finger", name = "finger guessing", title = "猜拳", choices = 3 },
}

MiniGames.CoinFaces = { [0] = "正面", [1] = "反面" }
MiniGames.DiceBets = { [0] = "小", [1] = "大" }  -- small is 1-3, big 4-6
MiniGames.Hands = { [0] = "石头", [1] = "剪刀", [2] = "布" }

MiniGames.Words = { win = "赢", lose = "输", draw = "平" }
-- The server's round results by their names in the reply.
MiniGames.Results = { RR_WIN = "win", RR_LOSE = "lose", RR_DRAW = "draw" }

-- The player's choices come from a sequence of their own (a minimal
-- standard generator), so a session makes the same choices however many
-- random numbers the animations drew meanwhile, at whatever frame rate.
local sequence = 20241223

function MiniGames.RandomChoice(kind)
  sequence = sequence * 48271 % 2147483647
  return sequence % MiniGames.Kinds[kind].choices
end

-- Coin: the guessed face wins. Dice: the bet on small or big wins.
-- Fingers: rock beats scissors, scissors beat paper, paper beats rock.
function MiniGames.Settle(kind, choice, outcome)
  if kind == "coin" then return choice == outcome and "win" or "lose" end
  if kind == "dice" then return ((choice == 1) == (outcome >= 4)) and "win" or "lose" end
  if choice == outcome then return "draw" end
  return (choice + 1) % 3 == outcome and "win" or "lose"
end

-- A round drawn on the device: a win pays twice the bet, a draw returns it.
function MiniGames.Round(kind, choice, bet)
  local outcome
  if kind == "dice" then outcome = math.random(6) else outcome = math.random(MiniGames.Kinds[kind].choices) - 1 end
  local result = MiniGames.Settle(kind, choice, outcome)
  local payout = (result == "win" and 2 * bet) or (result == "draw" and bet) or 0
  return { choice = choice, outcome = outcome, result = result, payout = payout }
end

-- What the game's card shows of a round, and the line that tells it.
function MiniGames.Describe(kind, choice, outcome)
  if kind == "coin" then
    local landed = MiniGames.CoinFaces[outcome]
    return landed, string.format("抛硬币：猜%s，落地%s", MiniGames.CoinFaces[choice], landed)
  elseif kind == "dice" then
    return tostring(outcome), string.format("掷骰子：押%s，开出 %d 点", MiniGames.DiceBets[choice], outcome)
  end
  local other = MiniGames.Hands[outcome]
  return other, string.format("猜拳：你出%s，对方出%s", MiniGames.Hands[choice], other)
end

return MiniGames
