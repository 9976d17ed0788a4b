'USEUNIT Fixtures

Sub CheckStock
  ' everything is in stock
End Sub

Sub AddItem
  Call CheckStock
End Sub
