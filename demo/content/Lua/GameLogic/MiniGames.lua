-- The rules of the three mini-games, without any screen: each round takes
-- the player's choice and answers what happened.
local MiniGames = {}

MiniGames.CoinFaces = { "正面", "反面" }
MiniGames.Hands = { "石头", "剪刀", "布" }

-- Guess a face; the coin lands on one.
function MiniGames.CoinToss(guess)
  local landed = MiniGames.CoinFaces[math.random(2)]
  return { guess = guess, landed = landed, outcome = (landed == guess) and "win" or "lose" }
end

-- Player and banker each roll one die; the higher wins.
function MiniGames.Dice()
  local player, banker = math.random(6), math.random(6)
  local outcome = "draw"
  if player > banker then outcome = "win" elseif player < banker then outcome = "lose" end
  return { player = player, banker = banker, outcome = outcome }
end

-- Rock beats scissors, scissors beat paper, paper beats rock.
local beats = { ["石头"] = "剪刀", ["剪刀"] = "布", ["布"] = "石头" }
function MiniGames.FingerGuess(hand)
  local other = MiniGames.Hands[math.random(3)]
  local outcome = "draw"
  if beats[hand] == other then outcome = "win" elseif beats[other] == hand then outcome = "lose" end
  return { hand = hand, other = other, outcome = outcome }
end

MiniGames.Words = { win = "赢", lose = "输", draw = "平" }
MiniGames.Prize = { win = 10, lose = -5, draw = 0 }

return MiniGames
