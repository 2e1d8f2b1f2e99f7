-- The game's entry: the host runs this file during the preload and then
-- calls Main. The functions below are the ones the host calls by name.
local Game = require("GameLogic.Game")

function Main()
  print("[demo] screen loading")
  -- What the preload read before the host handed over (its last file).
  local preload = ResourceManager.Instance.SystemLoadingState
  if preload then
    print(string.format("[demo] preload: %s, %d of %d", preload.filename, preload.currentSize, preload.maxSize))
  end
  Game.Start()
  -- The switch to the main scene, while the engine loads it.
  StartCoroutine(function()
    local manager = ScenesManager.Instance
    WaitUntil(function() return manager:GetLoadingProgress() ~= nil or manager.CurrSceneID == SceneID.Main end)
    local op = manager:GetLoadingProgress()
    if op then
      print(string.format("[demo] switching to the main scene: the engine's load %d%%%s", math.floor(op.progress * 100),
        op.isDone and " (done)" or ""))
    end
  end)
end

-- How far the switch to the scene has come (the engine's load and the
-- script's own loading, half each).
function beforeSceneLoad(scene)
  print(string.format("[demo] scene %s loading: %d%%", scene, ScenesManager.Instance:GetLoadingProcess()))
end

function afterSceneLoad(scene)
  local row = ScenesManager.Instance:GetSceneData(ScenesManager.Instance.CurrSceneID)
  print("[demo] scene " .. scene .. " loaded" .. (row and row.IsAdditive and " (additive)" or ""))
  if scene == "MainScene" then Game.EnterMain() end
end

function onSceneActive(scene) print("[demo] scene " .. scene .. " active") end

function SceneLuaBridgeCall(scene, event, ...)
  if event == "UpdatePerSecond" then return require("GameLogic.Stage").OnSecond() end
  print("[demo] " .. scene .. " event " .. event)
end

function UILuaBridgeInvoke(bridge, event, ...) Game.OnPanelEvent(bridge, event, ...) end

function OnSettingLoad() print("[demo] settings loaded") end
function OnSettingChange(key, value) end
function OnApplicationFocus(focused) end
