-- The 3D table behind the main panel: a ground and a few things on a table,
-- seen through the scene's camera rig, which a drag pans, a pinch zooms and
-- a twist turns. The rig becomes the scene's camera control, so the touch
-- dispatcher hands it the gestures (before the scene itself).
local Table = {}

function Table.Show()
  local root = g_ResourcesManager:GetGameObject(nil, "Common/Scene/Table3D.prefab", false)
  if not root then
    LuaHost.LogError("[demo] the 3D table is missing")
    return nil
  end
  local rig = root:Find("Rig")
  local control = rig and rig:GetComponent("CameraControl")
  local scene = ScenesManager.Instance.CurrentScene
  if not control or not scene then
    LuaHost.LogError("[demo] the 3D table has no camera rig")
    return root
  end
  scene.SceneCameraControl = control
  print("[demo] 3D table shown")
  return root
end

return Table
