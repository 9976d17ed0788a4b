uses Basket;

procedure PayByCard;
begin
  Log.Warning('The card reader answered slowly');
end;

procedure PayByVoucher;
begin
  Log.Error('Voucher SPRING24 has expired');
  Log.Warning('Fell back to payment by card');
end;
