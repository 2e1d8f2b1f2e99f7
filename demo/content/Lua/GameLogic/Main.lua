-- The game's entry: the host runs this file during the preload and then
-- calls Main. The functions below are the ones the host calls by name.
local Game = require("GameLogic.Game")

function Main()
  print("[demo] screen loading")
  Game.Start()
end

function beforeSceneLoad(scene) print("[demo] scene " .. scene .. " loading") end

function afterSceneLoad(scene)
  print("[demo] scene " .. scene .. " loaded")
  if scene == "MainScene" then Game.EnterMain() end
end

function onSceneActive(scene) print("[demo] scene " .. scene .. " active") end

function SceneLuaBridgeCall(scene, event, ...)
  if event ~= "UpdatePerSecond" then print("[demo] " .. scene .. " event " .. event) end
end

function UILuaBridgeInvoke(bridge, event, ...) Game.OnPanelEvent(bridge, event, ...) end

function OnSettingLoad() print("[demo] settings loaded") end
function OnSettingChange(key, value) end
function OnApplicationFocus(focused) end
