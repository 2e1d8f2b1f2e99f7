// Panel colour effects (UIColor.EffectType): 0 normal, 1 grey, 2 faded.
// Needs a GPU to change the colours; the software renderer keeps the
// property and draws the picture unchanged.
Shader "UI/UIColor" {
  Properties {
    _MainTex ("Texture", 2D) = "white" {}
    _type ("Effect", Int) = 0
  }
}
