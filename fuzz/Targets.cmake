# The fuzz targets: fuzz/targets/NAME.cpp and the libraries each links.
# Read by fuzz/CMakeLists.txt (libFuzzer builds) and tests/fuzz/CMakeLists.txt
# (replay of the seeds and saved inputs in every build).
set(VELTO_FUZZ_TARGETS
  bundle
  bundle_manifest
  const_table
  file_location
  gloabl_config
  lzma
  manifest
  media
  mesh
  mini_xml
  network_packet
  object_template
  package_zip
  rich_text
  server_list
  static_server
  string_parser
  system_settings
  touch_script
  zlib)
set(VELTO_FUZZ_DEPS_bundle engine_bundle ZLIB::ZLIB)
set(VELTO_FUZZ_DEPS_bundle_manifest engine_bundle)
set(VELTO_FUZZ_DEPS_const_table host_core)
set(VELTO_FUZZ_DEPS_file_location engine_files)
set(VELTO_FUZZ_DEPS_gloabl_config host_core)
set(VELTO_FUZZ_DEPS_lzma host_net)
set(VELTO_FUZZ_DEPS_manifest host_update)
set(VELTO_FUZZ_DEPS_media engine_video engine_audio)
set(VELTO_FUZZ_DEPS_mesh engine_bundle)
set(VELTO_FUZZ_DEPS_mini_xml host_net)
set(VELTO_FUZZ_DEPS_network_packet host_net)
set(VELTO_FUZZ_DEPS_object_template engine_bundle)
set(VELTO_FUZZ_DEPS_rich_text host_ui)
set(VELTO_FUZZ_DEPS_package_zip engine_files)
set(VELTO_FUZZ_DEPS_server_list host_core)
set(VELTO_FUZZ_DEPS_static_server tools_server)
set(VELTO_FUZZ_DEPS_string_parser host_net utf8cpp)
set(VELTO_FUZZ_DEPS_system_settings host_platform)
set(VELTO_FUZZ_DEPS_touch_script engine_input)
set(VELTO_FUZZ_DEPS_zlib host_net)

# The seed generator writes a small corpus per target from our own writers.
set(VELTO_FUZZ_SEED_DEPS host_core host_update host_net host_platform engine_files engine_bundle engine_video
    engine_audio)
