// Adds the ring over the camera's picture.
Shader "Custom/OutLineComposite" {
  Properties {
    _MainTex ("Texture", 2D) = "white" {}
    _Intensity ("Intensity", Float) = 1
  }
}
