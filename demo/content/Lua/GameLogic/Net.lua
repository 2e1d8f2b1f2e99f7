-- The game server, the first one the server list names: a log-in, then one
-- request per mini-game round. A request is a protobuf message ProtoCodec
-- encodes from a table; g_NetWorkManager posts it and calls back with the
-- reply's bytes, or with nothing when the request failed (no answer, an
-- HTTP error, a time-out). Every reply function here is told
-- done(reply) or done(nil, why).
local Net = { url = nil, token = nil, loggingIn = false }

-- The first server's address, ending in "/"; nil when the list has none.
local function serverUrl()
  local list = g_GameManager.ServerList
  local servers = list and list.servers
  local first = servers and servers[1]
  local url = first and first.HttpConnectIP or ""
  if url == "" then return nil end
  if url:sub(-1) ~= "/" then url = url .. "/" end
  return url
end

-- With asTask the post runs as a frame task whose handle is answered
-- (handle.Running while the reply is on its way).
local function post(path, requestType, fields, replyType, done, asTask)
  local url = Net.url .. path
  local bytes = ProtoCodec.Encode(requestType, fields)
  local function answer(...)
    if select("#", ...) == 0 then return done(nil, "no answer from " .. url) end
    local reply, err = ProtoCodec.Decode(replyType, (...))
    if not reply then return done(nil, "an unreadable reply (" .. tostring(err) .. ")") end
    if reply.code ~= "RC_OK" then
      if reply.code == "RC_NOT_LOGGED_IN" then Net.token = nil end
      return done(nil, "refused: " .. reply.code .. " " .. reply.message)
    end
    done(reply)
  end
  if asTask then return g_NetWorkManager:DoPost(url, bytes, answer) end
  g_NetWorkManager:LuaSend(requestType, bytes, answer, url)
end

function Net.LoggedIn() return Net.token ~= nil end
function Net.Busy() return Net.loggingIn end

-- Logs in with the LoginRequest fields given. A log-in already under way
-- is not started again (done is then not called).
function Net.Login(fields, done)
  if Net.loggingIn then return end
  Net.url = serverUrl()
  if not Net.url then return done(nil, "the server list names no game server") end
  Net.loggingIn = true
  post("game/login", "game.LoginRequest", fields, "game.LoginReply", function(reply, why)
    Net.loggingIn = false
    if reply then Net.token = reply.token end
    done(reply, why)
  end)
end

-- One round: kind is the server's game name ("GK_DICE"), choice its number.
function Net.Round(kind, choice, bet, done)
  post("game/round", "game.RoundRequest", { token = Net.token, kind = kind, bet = bet, choice = choice },
    "game.RoundReply", done)
end

-- A page of the player's settled rounds, newest first: before is the
-- oldest round id already shown (0 for the newest page). Answers the
-- request's task handle.
function Net.History(before, limit, done)
  return post("game/history", "game.HistoryRequest", { token = Net.token, before_round_id = before, limit = limit },
    "game.HistoryReply", done, true)
end

-- The player's record as the server has it now (the balance).
function Net.Player(done)
  post("game/player", "game.PlayerRequest", { token = Net.token }, "game.PlayerReply", done)
end

return Net
