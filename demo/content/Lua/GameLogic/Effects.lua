-- The play side's effects: the blur of the 3D table behind a dialog (the
-- scene camera's screen blur), the sparks of a win (a particle effect
-- from the effect pools, back in its pool when it has burnt out) and the
-- win notices, through the lobby's notice function when it has one.
local Effects = {}

function Effects.BlurBehind(on)
  ScenesManager.Instance:SetBlur(on)
end

-- Sparks under parent (a node of a canvas); the effect returns itself to
-- its pool (ParticleDelayedDestroy), so a new one is taken for every win.
function Effects.Sparks(parent)
  local sparks = g_ResourcesManager:GetGameObject(parent, "Common/Effects/WinSparks.prefab", false)
  if not sparks then
    LuaHost.LogError("[demo] the win sparks are missing")
    return nil
  end
  sparks:SetActive(true)
  print("[demo] sparks")
  return sparks
end

-- A win notice: the lobby's own (Lobby.NotifyWin, which minds the player's
-- notices switch) when it offers one, else a notice of ours handed to the
-- notice manager directly.
function Effects.Notice(text)
  local lobby = package.loaded["GameLogic.Lobby"]
  if type(lobby) == "table" and type(lobby.NotifyWin) == "function" then return lobby.NotifyWin(text) end
  local area = GameObject.Find("MainPanel/Notices") or GameObject.Find("GamePanel/Notices")
  local notice = g_ResourcesManager:GetGameObject(area, "2D/Gui/PlayNotice.prefab", false)
  if not notice then
    LuaHost.LogError("[demo] the notice template is missing")
    return
  end
  notice:Find("Text"):GetComponent("Text").text = text
  g_NoticeManager:ShowNotice(notice.transform)
  print("[demo] notice: " .. text)
end

return Effects
