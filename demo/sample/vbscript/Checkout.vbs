'USEUNIT Basket

Sub PayByCard
  Log.Warning "The card reader answered slowly"
End Sub

Sub PayByVoucher
  Log.Error "Voucher SPRING24 has expired"
  Log.Warning "Fell back to payment by card"
End Sub
