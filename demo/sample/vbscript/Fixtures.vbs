' Start and end routines that every run item is wrapped in.
Sub OpenShop
  ' the shop opens quietly
End Sub

Sub CloseShop
End Sub
