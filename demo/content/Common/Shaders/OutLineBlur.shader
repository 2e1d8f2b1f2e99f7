// The outline's cone blur: two taps a pass at the pass's offset.
Shader "Custom/TwoTapBlur" {
  Properties {
    _MainTex ("Texture", 2D) = "white" {}
    _Offsets ("Tap offsets", Vector) = (-0.5,0.5,0.5,-0.5)
  }
}
