// The typewriter reveal of a text mask: the lines above "_yShowOffset"
// and the current line up to "_xShowOffset" show (0 = left or bottom
// edge, 1 = right or top edge). The software renderer runs it as the
// built-in pass of the same name.
Shader "Custom/TextMask" {
  Properties {
    _MainTex ("Texture", 2D) = "white" {}
    _yShowLine ("Bottom of the current line", Float) = 1
    _xShowOffset ("Revealed width of the current line", Float) = 0
    _yShowOffset ("Top of the current line", Float) = 1
  }
}
