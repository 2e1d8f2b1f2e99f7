-- The lobby's settings page: the player's name, the music and sound
-- switches, the music volume and whether wins are announced, each kept in
-- the user's settings (SystemSettings, saved to Config.xml) and applied to
-- the sound manager at once.
local Settings = {}

local ROWS = "Rows/"

local function say(text)
  print("[demo] " .. text)
end

local function setting(key, default)
  local value = g_SystemSettings:Get(key, default)
  if value == nil then return default end
  return value
end

local function truthy(v)
  return v == true or v == "True" or v == "true" or v == 1
end

-- The sound manager reads the switches and volumes itself whenever it
-- starts a sound; the page applies changes to what is playing now.
function Settings.PlayerName()
  local name = setting("PlayerName", "")
  if type(name) ~= "string" then name = "" end
  return name
end

function Settings.NoticesOn()
  return truthy(setting("ShowNotices", true))
end

local function save(key, value)
  g_SystemSettings:Set(key, value)
  g_SystemSettings:Flush()
end

-- The lines under the settings: the build, the platform, the host's state.
local function about(page)
  local const = VeltoEngine.ConstTable
  local pools = MemoryDataManager.Instance
  local log = VeltoEngine.DebugInfo.Instance
  local effects, music = 0, 0
  for _, sound in pairs(CommonConfig.Instance.SoundList) do
    if sound.type == 1 then music = music + 1 else effects = effects + 1 end
  end
  local platform = g_SdkManager:getPlatform()
  local app = g_ResourcesManager:getCurrentAndroidPlatform()
  local ads = g_ResourcesManager:getCurrentConfigs(false, platform)
  local config = g_ResourcesManager.Config
  local list = g_GameManager.ServerList
  local testers = list and list.whitelist and #list.whitelist.AccountNames or 0
  local lines = {
    string.format("%s　程序版本 %d　内容版本 %d　%s　运行 %d 秒", VeltoEngine.AppConst.AppName, const.CodeVersion,
      Settings.lobby.game.version, const.DebugMode and "调试版" or "正式版", math.floor(Time.realtimeSinceStartup)),
    string.format("平台 %s　渠道 %s　应用 %s　广告 %s　下载 %s", const.CurrentPlatform(), platform,
      app and app.AppID ~= "" and app.AppID or "无", ads and ads.name ~= "" and ads.name or "无",
      (config and config.AppDownloadURL ~= "") and VeltoEngine.StringParser.LimitWordCount(config.AppDownloadURL, 32)
        or "无"),
    string.format("音效 %d 个　音乐 %d 首　测试账号 %d 个　对象池%s　日志%s", effects, music, testers,
      (pools and pools.Initialized) and "就绪" or "未就绪", (log and log.Initialized) and "就绪" or "未就绪"),
  }
  local box = page:Find("About")
  for i, line in ipairs(lines) do
    local child = box.transform:GetChild(i - 1)
    if child then child.gameObject:GetComponent("Text").text = line end
  end
  box:GetComponent("UIVLayout"):UpdateLayout()
end

function Settings.Create(lobby, page, bridge)
  Settings.lobby = lobby
  local rows = page:Find("Rows")

  local field = bridge:GetMainComponent("Pages/SettingsPage/" .. ROWS .. "Name/Field")
  field.text = Settings.PlayerName()
  field.onEndEdit:AddListener(function(text)
    -- At most eight characters of a name show in the lobby's header.
    local name = VeltoEngine.StringParser.LimitWordCount(text, 8)
    save("PlayerName", name)
    say("player name " .. name)
    lobby.ShowName(name)
  end)

  local music = rows:Find("Music/Switch"):GetComponent("Switch")
  music.IsOn_NoAni = truthy(setting("MusicOpen", true))
  music.onSwitch = function(on)
    SoundManager.Instance:EnableMusic(on)
    save("MusicOpen", on)
    say("music " .. (on and "on" or "off"))
  end
  local sound = rows:Find("Sound/Switch"):GetComponent("Switch")
  sound.IsOn_NoAni = truthy(setting("SoundOpen", true))
  sound.onSwitch = function(on)
    SoundManager.Instance:EnableSound(on)
    save("SoundOpen", on)
    say("sound " .. (on and "on" or "off"))
    if on then SoundManager.Instance:PlayEffect(1, 0, false) end
  end

  local slider = rows:Find("Volume/Slider"):GetComponent("Slider")
  slider.value = tonumber(setting("MusicVolume", 0.6)) or 0.6
  bridge:OnValueChangle(slider, function(v)
    SoundManager.Instance:SetMusicVolume(v)
    g_SystemSettings:Set("MusicVolume", tostring(v))
  end)
  -- The volume is saved once the drag lets go, not on every step of it.
  UIEventListener.Get(slider.gameObject).onUp = function() g_SystemSettings:Flush() end

  local notices = rows:Find("Notices/Toggle"):GetComponent("Toggle")
  notices:SetIsOnWithoutNotify(Settings.NoticesOn())
  notices.onValueChanged:AddListener(function(on)
    save("ShowNotices", on)
    say("win notices " .. (on and "on" or "off"))
  end)

  about(page)
end

function Settings.Show() end

return Settings
